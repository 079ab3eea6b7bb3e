/*
 * Packs an animation strip and its record into a stream of named items, and unpacks it again.
 * Writing compresses the strip and chains the item writers, each continuing from the same running
 * length. Reading walks the items with sanitem, inflates and decodes the picture item into the
 * target, and collects the record on the way. The frame layout is worked out only after the last
 * item, when both the strip's width and the cell width are known.
 */
#include "imaging/formats/sanpicture.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/io/tzof.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <climits>

namespace tolvex {

namespace {

// The start of the packed picture, enough for a BMP or JPEG header, without inflating the rest.
std::string pictureheader(const std::string& packed) {
    std::string head;
    zlibhead(packed, 4096, head);
    return head;
}

// One item of the stream after its class header: upper-case name, number and text.
struct sanitem {
    int position = 1;
    std::string name, text;
    int32_t number = 0;
    bool isnumber = true;
    bool started = false;
    bool next(const std::string& data) {
        // The first call reads twice: the class header is fetched and discarded, then the first
        // real item takes its place.
        if (!started && !tmisc::tpfnext(position, data, isnumber, number, text, name)) return false;
        started = true;
        if (!tmisc::tpfnext(position, data, isnumber, number, text, name)) return false;
        name = uppercase(name);
        return true;
    }
};

} // namespace

// Stops at the first picture item and reads only its header, so neither the rest of the stream nor
// its proper ending is checked.
bool sanstatedsize(const std::string& data, int64_t& width, int64_t& height) {
    try {
        sanitem item;
        while (item.next(data))
            if (item.name == "PI") return statedimensions(pictureheader(item.text), width, height);
        return false;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool writesan(tbitmapenhanced& strip, std::string& out, std::string& error) {
    out.clear();
    const tanimationinformation& info = strip.info;
    // A frame count below 1 is treated as one frame. A strip 400 wide with 10 frames gives a cell
    // width of 40.
    const int cell = std::max(1, strip.width() / std::max(info.frames, 1));
    // Zero is kept as it is, while 20 becomes 50 and 5000 becomes 1000.
    const int delay = info.delay == 0 ? 0 : std::clamp(info.delay, 50, 1000);
    std::string picture;
    if (!zipwrap(&strip, picture, error)) return false;
    // zipwrap reports its own error; from here on this text stands for a failure of any item
    // writer.
    error = "Out of memory";
    int length = 0;
    // The order matters: the header comes first and the finish last, and the first failure stops
    // the chain.
    const bool written = tmisc::tpfheader(length, out, true, "TSAN") && tmisc::tpfint(length, out, cell, "pW") &&
                         tmisc::tpfint(length, out, delay, "pD") && tmisc::tpftext(length, out, picture, "pI") &&
                         tmisc::tpfbool(length, out, info.transparent != 0, "pT") &&
                         tmisc::tpfbool(length, out, info.flipv != 0, "pFV") &&
                         tmisc::tpfbool(length, out, info.fliph != 0, "pFH") && tmisc::tpfint(length, out, 0, "pF") &&
                         tmisc::tpfint(length, out, 0, "pSH") && tmisc::tpfint(length, out, 0, "pSV") &&
                         tmisc::tpffinish(length, out);
    if (!written) {
        out.clear();
        return false;
    }
    error.clear();
    return true;
}

bool readsan(plat::bitmap* target, tbitmapenhanced* enhanced, const std::string& data, std::string& error) {
    error = "Data corrupt";
    if (!target) return false;
    try {
        sanitem item;
        // References into the item, so each next() refreshes them.
        std::string& text = item.text;
        const int32_t& number = item.number;
        int64_t cell = INT_MAX; // no "pW": one frame
        bool picture = false;
        while (item.next(data)) {
            const std::string& key = item.name;
            if (key == "PI") {
                // Refused before the picture is inflated to the size it claims.
                if (!imagesizeallowed(pictureheader(text))) {
                    error = capacityreached;
                    return false;
                }
                tzof z;
                if (!z.process(text, error, false)) return false;
                // Checked again on the inflated data, which is what the decoder will actually see.
                if (!imagesizeallowed(text)) {
                    error = capacityreached;
                    return false;
                }
                if (!decodebmporjpeg(target, text) || !ensure24bit(target)) return false;
                picture = true;
            } else if (!enhanced) {
                continue;
            } else if (key == "PW") {
                cell = std::max(number, 1);
            } else if (key == "PD") {
                // Reading only lifts negative delays to 0; the 50 to 1000 range is applied when
                // writing.
                enhanced->info.delay = std::max(number, 0);
            } else if (key == "PT") {
                enhanced->info.transparent = number != 0;
            } else if (key == "PFV") {
                enhanced->info.flipv = number != 0;
            } else if (key == "PFH") {
                enhanced->info.fliph = number != 0;
            }
        }
        // A proper stream is read to its end, which is the zero byte of its end markers; a
        // damaged item stops the reading before it.
        error = "Data corrupt";
        // The position counts from 1, so a fully read stream leaves it beyond data.size(). When
        // this fails, the target and the record may already hold new values.
        const bool ended = static_cast<size_t>(item.position) > data.size() && data.back() == '\0';
        if (!ended || !picture) return false;
        if (enhanced) {
            tanimationinformation& info = enhanced->info;
            // A strip 100 wide with cells of 30 gives 3 frames, and the cell width is then
            // recomputed as 100 / 3 = 33. Without a "pW" the division gives 0, which is raised to
            // one frame.
            info.frames = static_cast<int32_t>(std::max<int64_t>(1, target->width() / cell));
            info.cellwidth = std::max(1, target->width() / info.frames);
            info.cellheight = target->height();
            info.subformat = "ZIP";
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
