/*
 * Turns image data into bitmaps and back through tables keyed by format name. Loading sniffs the
 * data, runs the decoder for that name, and repeats while a decoder answers that it took off a
 * wrapper; loadstate carries the target, the last sniffed format and the gathered "ANM:" headers
 * from pass to pass. An empty error text marks a finished load, so decoders must clear it. Saving
 * copies the picture into a working bitmap whose record names the encoder, and anmencode calls
 * back into that path for the picture behind its header. A third table reads stated sizes without
 * decoding.
 */
#include "imaging/loading/imageload.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "imaging/codecs/ani.h"
#include "imaging/codecs/gif.h"
#include "imaging/codecs/ico.h"
#include "imaging/formats/framestrips.h"
#include "imaging/formats/jpgt.h"
#include "imaging/formats/netpbm.h"
#include "imaging/formats/optimisedimage.h"
#include "imaging/formats/portablepixelmap.h"
#include "imaging/formats/sanpicture.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/formats/textpicture.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/formats/xbitmap.h"
#include "imaging/loading/drawgraphic.h"
#include "imaging/loading/imageformats.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/jpeg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace tolvex {

namespace {

// Lives for one loadinto call. format and binary are overwritten by each pass, so at the end they
// describe the innermost data unless an "ANM:" header was met.
struct loadstate {
    plat::bitmap* target = nullptr;
    tbitmapenhanced* enhanced = nullptr; // the same object when the target is enhanced, else nil
    std::string format;
    uint8_t binary = 1;
    std::vector<tanimationinformation> headers; // "ANM:" levels, outermost first
    // Noted at the first header, because later passes overwrite format; loadinto reports these
    // instead of the inner picture's.
    std::string outerformat;
    uint8_t outerbinary = 1;
};

bool decodebmp24(plat::bitmap* target, const std::string& data) {
    return plat::decodebmp(data, *target) && ensure24bit(target);
}

bool decodejpeg24(plat::bitmap* target, const std::string& data) {
    int w = 0, h = 0;
    // The stated size is checked before decoding, so an oversized picture is refused without
    // decoding its pixels.
    if (!plat::jpegdimensions(data, w, h) || !plat::bitmapsizeallowed(w, h)) return false;
    return plat::decodejpeg(data, *target) && ensure24bit(target);
}

// What a decoder answers: done (error cleared), failed (error kept), or unwrapped (sniff again).
enum class step { done, failed, again };
using decoder = std::function<step(loadstate&, std::string&, std::string&)>;

step unknown(loadstate&, std::string&, std::string& error) {
    error = "Unknown format";
    return step::failed;
}

step bmprow(loadstate& s, std::string& data, std::string& error) {
    if (!decodebmp24(s.target, data)) {
        // loadinto has already set "Out of memory"; this replaces it when the header states a size
        // over the limit.
        if (!imagesizeallowed(data)) error = capacityreached;
        return step::failed;
    }
    error.clear();
    return step::done;
}

step jpgrow(loadstate& s, std::string& data, std::string& error) {
    if (!decodejpeg24(s.target, data)) {
        if (!imagesizeallowed(data)) error = capacityreached;
        return step::failed;
    }
    error.clear();
    return step::done;
}

step ziprow(loadstate&, std::string& data, std::string& error) {
    tzof z;
    // A successful call leaves the unpacked data in place for the next pass to sniff. false
    // selects unpacking, where zipwrap passes true to pack.
    return z.process(data, error, false) ? step::again : step::failed;
}

step base64row(loadstate& s, std::string& data, std::string& error, bool packed) {
    error = "Unknown format";
    tio* io = getio();
    if (!io) return step::failed;
    // The first 4 bytes are the "B64:" or "C64:" mark. An empty result counts as failure, so the
    // next pass has something to sniff.
    const std::string body = data.size() > 4 ? data.substr(4) : std::string();
    std::string decoded = packed ? io->c64decode(body) : io->base64decode(body);
    if (decoded.empty()) return step::failed;
    data.swap(decoded);
    if (s.enhanced) s.enhanced->info.wasbase64 = 1;
    return step::again;
}

// The header is taken off and the rest decoded as a further pass of the same load.
step anmrow(loadstate& s, std::string& data, std::string& error) {
    tanimationinformation header;
    if (!readanmheader(data, header)) {
        error = "Data corrupt";
        return step::failed;
    }
    if (s.headers.empty()) {
        s.outerformat = s.format;
        s.outerbinary = s.binary;
    }
    // headerlength covers the mark through the terminator, so the data now starts with the inner
    // picture.
    data.erase(0, static_cast<size_t>(header.headerlength));
    s.headers.push_back(std::move(header));
    return step::again;
}

// Applies the headers innermost first, each seeing the format the level below left; a header
// with a frame list lays the steps of its folded strip out again.
bool applyheaders(loadstate& s, std::string& error) {
    tbitmapenhanced* b = s.enhanced;
    if (!b) return true;
    b->info.format = s.format;
    // A header "c4" over a 400-wide GIF gives 4 frames of 100, sub-format GIF and format ANM. A
    // second header around it would then read ANM as its sub-format.
    for (auto h = s.headers.rbegin(); h != s.headers.rend(); ++h) {
        tanimationinformation fresh = *h;
        fresh.subformat = b->info.format;
        fresh.frames = std::max(1, fresh.frames);
        fresh.cellwidth = std::max(1, b->width() / fresh.frames);
        fresh.cellheight = b->height();
        // The cell size must be set by now: it describes the folded strip that expandframes is
        // given.
        if (!fresh.framelist.empty() && !expandframes(b, fresh, error)) return false;
        fresh.format = "ANM";
        // The header's record replaces what the inner decoder stored; of that, the format lives on
        // as the sub-format.
        b->info = std::move(fresh);
    }
    return true;
}

// The codec rows: a strip target takes the record too.
step finished(bool ok, std::string& error) {
    if (!ok) return step::failed;
    error.clear();
    return step::done;
}

int depthof(const TXBitmap&) {
    return 1;
}

int depthof(const TOptimisedImage&) {
    return 24;
}

int depthof(const TPortablePixelmap& p) {
    const int kind = p.kind();
    return kind == 1 || kind == 4 ? 1 : kind == 2 || kind == 5 ? 8 : 24;
}

// The picture classes report no reason: a load they did not decode is corrupt data unless its
// header was past the caps.
template <typename picture> std::string notdecoded(const picture& p) {
    return p.lastloadpastcaps() ? capacityreached : "Data corrupt";
}

template <typename picture> step picturerow(loadstate& s, std::string& data, std::string& error) {
    picture p;
    stringbyteport port(data);
    p.LoadFromStream(port);
    // Success is asked of the picture after the load rather than taken from the call itself.
    if (!p.lastloaddecoded()) {
        error = notdecoded(p);
        return step::failed;
    }
    // drawgraphic paints on white. A failure here keeps the "Out of memory" set before the decoder
    // ran.
    if (!drawgraphic(s.target, &p)) return step::failed;
    if (s.enhanced) s.enhanced->info.depth = static_cast<uint8_t>(depthof(p));
    error.clear();
    return step::done;
}

step jpgtrow(loadstate& s, std::string& data, std::string& error) {
    return finished(s.enhanced ? readjpgt(s.enhanced, data, error) : readjpgt(s.target, data, error), error);
}

step gifrow(loadstate& s, std::string& data, std::string& error) {
    return finished(s.enhanced ? readgif(s.enhanced, data, error) : readgif(s.target, data, error), error);
}

step icorow(loadstate& s, std::string& data, std::string& error) {
    return finished(s.enhanced ? readico(s.enhanced, 0, error, data) : readico(s.target, 0, error, data), error);
}

step anirow(loadstate& s, std::string& data, std::string& error) {
    return finished(s.enhanced ? readani(s.enhanced, error, data) : readani(s.target, error, data), error);
}

// Line breaks, quotes, "+" and ";" of a text picture pasted from source code are dropped.
step teprow(loadstate& s, std::string& data, std::string& error) {
    std::string text;
    text.reserve(data.size());
    for (char c : data)
        if (c != '\r' && c != '\n' && c != '\'' && c != '+' && c != ';') text += c;
    TTextPicture picture;
    if (!picture.loadfromtext(text)) return step::failed;
    if (!picture.decoded()) {
        error = notdecoded(picture);
        return step::failed;
    }
    if (!drawgraphic(s.target, &picture)) return step::failed;
    if (s.enhanced) s.enhanced->info.depth = static_cast<uint8_t>(picture.depth());
    error.clear();
    return step::done;
}

step sanrow(loadstate& s, std::string& data, std::string& error) {
    return finished(readsan(s.target, s.enhanced, data, error), error);
}

step vbmprow(loadstate& s, std::string& data, std::string& error) {
    error = "Unknown format";
    int64_t w = 0, h = 0;
    // A positive size over the limit gets its own message before any pixels are built; other sizes
    // go on to the loader.
    if (vb01size(data, w, h) && w > 0 && h > 0 && !plat::bitmapsizeallowed(w, h)) {
        error = capacityreached;
        return step::failed;
    }
    tvirtualbitmap picture;
    picture.loadfromtext(data);
    if (picture.isempty()) return step::failed;
    // From here on the data was readable, so a failure is put down to memory.
    error = "Out of memory";
    return finished(picture.savetobitmap(s.target), error);
}

// A movie package or script: its background picture, and for an enhanced target the movie's
// frames, size and delay; the target keeps the movie when it allows one.
step movierow(loadstate& s, std::string& data, std::string& error, bool script) {
    tbitmapenhanced* b = s.enhanced;
    if (script) {
        error = "File not found";
        // A script needs the path of its file, which loadfileinto sets before the load, so a
        // script given as bare data with no path fails.
        if (!b || b->scriptpath.empty()) return step::failed;
    }
    std::unique_ptr<tvirtualmoviebasic> temporary;
    tvirtualmoviebasic* movie = nullptr;
    // An existing movie is reused; loadinto cleared it before the first pass. A temporary one
    // serves targets that do not keep movies and goes at the end of the call.
    if (b && b->allowmovie) {
        if (!b->movie) b->movie = std::make_unique<tvirtualmoviebasic>(nullptr, true);
        movie = b->movie.get();
    } else {
        temporary = std::make_unique<tvirtualmoviebasic>(nullptr, true);
        movie = temporary.get();
    }
    if (script && !movie->loadscript(b->scriptpath, data)) {
        error = capacityreached; // the only reason a script is refused
        return step::failed;
    }
    if (!script && !movie->loaddata(data, error)) return step::failed;
    error = "Out of memory";
    if (!copybitmap24(s.target, &movie->still)) return step::failed;
    // The cell size comes from the movie, so loadinto does not fill it in from the still's size
    // unless it is 0.
    if (b) {
        b->info.framelist.clear();
        b->info.transparent = movie->transparentcolor() != plat::clnone;
        b->info.flipv = b->info.fliph = 0;
        b->info.currentcell = 0;
        b->info.delay = movie->delay;
        b->info.subformat = "ean";
        b->info.frames = movie->framecount();
        b->info.cellwidth = movie->width;
        b->info.cellheight = movie->height;
        // A temporary movie is gone after the load: only a kept one is worth rendering later.
        b->hasmovie = movie == b->movie.get() ? 1 : 0;
    }
    error.clear();
    return step::done;
}

step packrow(loadstate&, std::string& data, std::string& error) {
    tio* io = getio();
    if (!io) return step::failed;
    return io->unpack(data, error) ? step::again : step::failed;
}

// One row per sniffed format; formats whose codecs live elsewhere answer "Unknown format"
// until they are filled in.
const std::map<std::string, decoder>& decoders() {
    // Built once, at the first call. A name without a row is treated like the rows of unknown, so
    // such a row records a format that is sniffed but not decoded.
    static const std::map<std::string, decoder> table = {
        {"BMP", bmprow},
        {"JPG", jpgrow},
        {"ZIP", ziprow},
        {"B64", [](loadstate& s, std::string& d, std::string& e) { return base64row(s, d, e, false); }},
        {"C64", [](loadstate& s, std::string& d, std::string& e) { return base64row(s, d, e, true); }},
        {"IOC", packrow},
        {"IOR", packrow},
        {"GIF", gifrow},
        {"ICO", icorow},
        {"CUR", icorow},
        {"ANI", anirow},
        {"JPGT", jpgtrow},
        {"XBM", picturerow<TXBitmap>},
        {"PPM", picturerow<TPortablePixelmap>},
        {"PGM", picturerow<TPortablePixelmap>},
        {"PBM", picturerow<TPortablePixelmap>},
        {"OMI", picturerow<TOptimisedImage>},
        {"TEP", teprow},
        {"ANM", anmrow},
        {"SAN", sanrow},
        {"VBMP", vbmprow},
        {"AAN", [](loadstate& s, std::string& d, std::string& e) { return movierow(s, d, e, false); }},
        {"AAS", [](loadstate& s, std::string& d, std::string& e) { return movierow(s, d, e, true); }},
        {"WMF", unknown},
        {"EMF", unknown},
        {"EXE", unknown},
        {"DLL", unknown},
        {"LNK", unknown},
    };
    return table;
}

bool loadinto(plat::bitmap* target, tbitmapenhanced* enhanced, std::string& data, std::string& error) {
    error = "Unexpected error";
    if (!target) return false;
    loadstate s;
    s.target = target;
    s.enhanced = enhanced;
    try {
        if (enhanced) {
            // Must come before the loop: decoders such as base64row write to this record, and
            // movierow reuses the cleared movie.
            resetaniminfo(enhanced->info);
            enhanced->info.transparent = enhanced->defaulttransparent;
            enhanced->hasmovie = 0;
            if (enhanced->movie) enhanced->movie->clear();
        }
        for (int pass = 0;; ++pass) {
            // Wrapped data can hold more wrapped data, and this limit ends the chain. A base64
            // text of a ZIP of a BMP takes three passes: B64, ZIP, BMP.
            if (pass >= maxunwrapdepth) {
                error = "Data corrupt";
                break;
            }
            uint8_t a = 1, b = 1;
            if (!imageformatof(data, s.format, s.binary, a, b)) {
                error = "Unknown format";
                break;
            }
            // The default for decoders that fail without a text of their own. A decoder that
            // answers done must have cleared it.
            error = "Out of memory";
            const auto& table = decoders();
            const auto row = table.find(s.format);
            const step result = row == table.end() ? unknown(s, data, error) : row->second(s, data, error);
            if (result != step::again) break;
        }
    } catch (...) {
        swallowed();
        // An exception can arrive after the text was cleared; without one here the load would pass
        // as a success.
        if (error.empty()) error = "Out of memory";
    }
    if (!s.headers.empty()) {
        // The headers are applied to a finished picture, as the cell width comes from its final
        // width. A failure without a text still gets one, since an empty error means success.
        if (error.empty() && !applyheaders(s, error) && error.empty()) error = "Out of memory";
        s.format = s.outerformat;
        s.binary = s.outerbinary;
    }
    if (enhanced) {
        enhanced->info.format = s.format;
        enhanced->info.reserved.clear();
        enhanced->info.binary = s.binary;
        // Still 0 means that no decoder stored a cell size, so the whole picture is one cell.
        if (enhanced->info.cellwidth == 0) enhanced->info.cellwidth = target->width();
        if (enhanced->info.cellheight == 0) enhanced->info.cellheight = target->height();
    }
    if (!error.empty()) {
        // A failed load leaves 1 x 1 rather than a half-drawn picture.
        target->setsize(1, 1);
        return false;
    }
    return true;
}

} // namespace

bool loadimage(plat::bitmap* target, std::string& data, std::string& error) {
    return loadinto(target, nullptr, data, error);
}

bool loadimage(tbitmapenhanced* target, std::string& data, std::string& error) {
    return loadinto(target, target, data, error);
}

bool imagesizeallowed(const std::string& data) {
    int64_t w = 0, h = 0;
    // Data that states no size passes. Refusal needs a size that was read and is over the limit,
    // which suits callers picking an error text.
    return !statedimensions(data, w, h) || plat::bitmapsizeallowed(w, h);
}

namespace {

using sizereader = bool (*)(const std::string&, int64_t&, int64_t&);

bool bmpsize(const std::string& data, int64_t& width, int64_t& height) {
    // 26 bytes reach to the end of the height field. "| 0x20" makes the letters lower case, and
    // headers under 40 bytes are left out because older ones lay out their sizes differently.
    if (data.size() < 26 || (data[0] | 0x20) != 'b' || (data[1] | 0x20) != 'm' || getle<int32_t>(data, 14) < 40)
        return false;
    width = getle<int32_t>(data, 18);
    // A negative height marks rows stored top down. The sign is dropped in 64 bits, where the
    // lowest 32-bit value also has a positive partner.
    const int64_t h = getle<int32_t>(data, 22);
    height = h < 0 ? -h : h;
    return true;
}

bool gifsize(const std::string& data, int64_t& width, int64_t& height) {
    if (data.size() < 10) return false;
    // Low byte first: 0x40 0x01 is 320. The casts stop bytes of 0x80 and up from being read as
    // negative.
    width = static_cast<uint8_t>(data[6]) | (static_cast<uint8_t>(data[7]) << 8);
    height = static_cast<uint8_t>(data[8]) | (static_cast<uint8_t>(data[9]) << 8);
    return true;
}

bool jpegsize(const std::string& data, int64_t& width, int64_t& height) {
    int w = 0, h = 0;
    if (!plat::jpegdimensions(data, w, h)) return false;
    width = w;
    height = h;
    return true;
}

// The JPEG follows the 8-byte head.
bool jpgtsize(const std::string& data, int64_t& width, int64_t& height) {
    return data.size() > 8 && jpegsize(data.substr(8), width, height);
}

bool vbmpsize(const std::string& data, int64_t& width, int64_t& height) {
    return vb01size(data, width, height);
}

// One row per format whose header states a size; wrapped data states none until unwrapped.
const std::map<std::string, sizereader>& sizereaders() {
    // Icon, cursor and ANI data has no row, so its size counts as not stated and imagesizeallowed
    // lets it through.
    static const std::map<std::string, sizereader> table = {
        {"BMP", bmpsize},
        {"JPG", jpegsize},
        {"GIF", gifsize},
        {"JPGT", jpgtsize},
        {"PPM", pnmstatedsize},
        {"PGM", pnmstatedsize},
        {"PBM", pnmstatedsize},
        {"XBM", xbmstatedsize},
        {"TEP", tepstatedsize},
        {"OMI", omistatedsize},
        {"SAN", sanstatedsize},
        {"VBMP", vbmpsize},
        {"AAN", tvirtualmoviebasic::statedsize},
        {"AAS", tvirtualmoviebasic::statedsize},
    };
    return table;
}

} // namespace

bool statedimensions(const std::string& data, int64_t& width, int64_t& height) {
    width = height = 0;
    try {
        std::string format;
        uint8_t binary = 1, a = 1, b = 1;
        if (!imageformatof(data, format, binary, a, b)) return false;
        const auto row = sizereaders().find(format);
        if (row != sizereaders().end() && row->second(data, width, height)) return true;
    } catch (...) {
        swallowed();
    }
    // A reader may have stored one side before it failed, so both go back to 0.
    width = height = 0;
    return false;
}

bool readanmheader(const std::string& data, tanimationinformation& info) {
    resetaniminfo(info);
    try {
        if (data.size() <= 4 || uppercase(data.substr(0, 4)) != "ANM:") return false;
        // The length 2 is needed to put the NUL into the set; without it the text would end at
        // "#".
        const size_t end = data.find_first_of(std::string("#\0", 2), 4);
        if (end == std::string::npos) return false;
        // For "ANM:c4,d100,t1,f0,m0,#" the "#" is at index 21 and the length is 22, with 4 frames
        // and a delay of 100.
        info.headerlength = static_cast<int32_t>(end + 1);
        auto number = [](const std::string& item) {
            int64_t n = 0;
            // Starts after the letter and stops at the first non-digit, so "c" alone gives 0.
            // Capping on each digit keeps long numbers from overflowing.
            for (size_t i = 1; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
                n = std::min<int64_t>(n * 10 + (item[i] - '0'), 0x7FFFFFFF);
            return static_cast<int32_t>(n);
        };
        size_t start = 4;
        while (start < end) {
            size_t comma = data.find(',', start);
            // The last item may have no comma before the terminator, and a comma found in the
            // picture behind the header must not count.
            if (comma == std::string::npos || comma > end) comma = end;
            const std::string item = data.substr(start, comma - start);
            start = comma + 1;
            if (item.empty()) continue;
            const bool one = item.size() > 1 && item[1] == '1';
            switch (item[0] | 0x20) {
            case 'c':
                info.frames = number(item);
                break;
            case 'd':
                info.delay = number(item);
                break;
            case 't':
                info.transparent = one;
                break;
            case 'f':
                info.flipv = one;
                break;
            case 'm':
                info.fliph = one;
                break;
            case 'a':
                // Base64 uses neither commas nor "#", so the list survives the splitting above.
                if (tio* io = getio()) info.framelist = io->base64decode(item.substr(1));
                break;
            default:
                break;
            }
        }
        return true;
    } catch (...) {
        swallowed();
        // A half-read header must not be mistaken for a whole one.
        resetaniminfo(info);
        return false;
    }
}

bool writeanmheader(std::string& data, const tanimationinformation& info) {
    // Appends, so callers clear data first when they want the header at the front. The letters
    // match the cases in readanmheader.
    data += "ANM:c" + std::to_string(info.frames) + ",d" + std::to_string(info.delay) + ",t" +
            std::to_string(info.transparent ? 1 : 0) + ",f" + std::to_string(info.flipv ? 1 : 0) + ",m" +
            std::to_string(info.fliph ? 1 : 0) + ",";
    if (!info.framelist.empty())
        if (tio* io = getio()) data += "a" + io->base64encode(info.framelist, 0);
    data += "#";
    return true;
}

bool bitmapdata(plat::bitmap* b, std::string& out, std::string& error) {
    error = "Unexpected error";
    out.clear();
    if (!b) return false;
    error = "Out of memory";
    try {
        return plat::encodebmp(*b, out);
    } catch (...) {
        swallowed();
        out.clear();
        return false;
    }
}

bool zipwrap(plat::bitmap* picture, std::string& out, std::string& error) {
    error = "Unexpected error";
    out.clear();
    if (!picture) return false;
    error = "Out of memory";
    try {
        plat::bitmap copy;
        // ensure24bit changes the bitmap it is given, so the conversion is done on a copy and the
        // caller's depth stays.
        if (!copy.assign(*picture) || !ensure24bit(&copy) || !plat::encodebmp(copy, out)) {
            out.clear();
            return false;
        }
        tzof z;
        if (z.process(out, error, true)) return true;
    } catch (...) {
        swallowed();
    }
    out.clear();
    return false;
}

bool decodebmporjpeg(plat::bitmap* b, const std::string& data) {
    if (!b) return false;
    try {
        // BMP is tried first and keeps the depth its decoder gave it; the JPEG path ends in 24
        // bits.
        return plat::decodebmp(data, *b) || decodejpeg24(b, data);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool encodejpeg(plat::bitmap* b, std::string& out, std::string& error, int quality) {
    error = "Unexpected error";
    out.clear();
    if (!b) return false;
    try {
        // The low byte alone counts, and 0 is raised to 1: 300 becomes 44 and 256 becomes 1.
        const int q = std::clamp(quality & 0xFF, 1, 100);
        if (plat::encodejpeg(*b, q, out)) return true;
    } catch (...) {
        swallowed();
    }
    out.clear();
    return false;
}

bool encodejpegfitted(plat::bitmap* picture, std::string& out, std::string& error) {
    error = "Unexpected error";
    out.clear();
    if (!picture) return false;
    // A fifth of a byte per pixel: 100 x 100 pixels aim at 2000 bytes. Doubles keep large areas
    // from overflowing.
    const double target = std::nearbyint(static_cast<double>(picture->width()) * picture->height() * 0.2);
    std::string result;
    for (int quality = 50; quality >= 10; quality -= 10) {
        if (!encodejpeg(picture, result, error, quality)) return false;
        const double length = static_cast<double>(result.size());
        // Within 500 bytes is close enough, so at a target of 2000 a result of 2400 stops the loop
        // and 3000 goes on. If none fits, the quality 10 result is kept.
        if (length <= target || std::fabs(length - target) <= 500) break;
    }
    out.swap(result);
    return true;
}

namespace {

using encoder = std::function<bool(tbitmapenhanced&, std::string&, std::string&)>;

bool jpegat(tbitmapenhanced& w, std::string& out, std::string& error, int quality) {
    return encodejpeg(&w, out, error, quality);
}

// Declared early because anmencode and encodeinto call each other, the latter through the encoder
// table.
bool encodeinto(plat::bitmap* image, tbitmapenhanced* enhanced, bool cutandflip, std::string& out, std::string& error);

// The header of the picture's record, then the picture in the inner format: the sub-format
// (BMP when none) for ANM, a text picture for ATEP.
bool anmencode(tbitmapenhanced& w, const std::string& innerformat, std::string& out, std::string& error) {
    // Copied before the record is rewritten for the inner picture, because the frame count, delay
    // and flips must go into the header.
    const tanimationinformation header = w.info;
    std::string inner = innerformat.empty() ? uppercase(w.info.subformat) : innerformat;
    // An inner ANM would put a second header in front of the picture, so it becomes BMP.
    if (inner.empty() || inner == "ANM") inner = "BMP";
    w.info.format = inner;
    w.info.subformat.clear();
    w.info.savebase64 = 0;
    std::string encoded;
    // false keeps the strip and its flips untouched, since the header carries them.
    if (!encodeinto(&w, &w, false, encoded, error)) return false;
    out.clear();
    writeanmheader(out, header);
    out += encoded;
    return true;
}

bool vbmpencode(tbitmapenhanced& w, std::string& out, std::string& error) {
    tvirtualbitmap picture;
    if (!picture.loadgraphic(&w, error)) return false;
    out = picture.savetotext();
    return true;
}

// The picture classes take the pixels and write themselves; they report nothing, so no
// output is the failure.
template <typename picture> bool pictureencode(tbitmapenhanced& w, std::string& out, std::string& error) {
    picture x;
    x.assign(w);
    if (x.empty()) return false;
    out.clear();
    stringbyteport port(out);
    x.SaveToStream(port);
    if (out.empty()) {
        error = "Out of memory";
        return false;
    }
    return true;
}

// A strip as its "ANM:" header and the shorter of its JPGT and ZIP forms (ZIP on a tie); a
// folded strip stores each distinct frame once and the steps in the header's frame list.
bool stripencode(tbitmapenhanced& w, bool fold, std::string& out, std::string& error) {
    tanimationinformation header = w.info;
    if (fold) {
        if (!foldframes(&w, header, error)) return false;
        // Folding can leave fewer frames, so the record must follow the new strip before it is
        // encoded.
        w.info.frames = header.frames;
        w.info.cellwidth = std::max(1, w.width() / std::max(1, header.frames));
    }
    std::string jpgt, zip;
    if (!writejpgt(&w, jpgt, error) || !zipwrap(&w, zip, error)) return false;
    out.clear();
    writeanmheader(out, header);
    // Both forms are made in full and compared by length. Either can be sniffed again after the
    // header is taken off on load.
    out += jpgt.size() < zip.size() ? jpgt : zip;
    return true;
}

// Icons keep their alpha when they came with one; otherwise the depth the colours need.
int icondepth(const tbitmapenhanced& w) {
    return w.info.icon32 ? 32 : 0;
}

const std::map<std::string, encoder>& encoders() {
    // Keys are the format names that savefileof takes from the extension, so JPG, JIF and JPEG
    // differ in quality: fitted to a size, 90 and 100. EAN and CAN data starts with "ANM:" and is
    // loaded as ANM.
    static const std::map<std::string, encoder> table = {
        {"BMP", [](tbitmapenhanced& w, std::string& o, std::string& e) { return bitmapdata(&w, o, e); }},
        {"ZIP", [](tbitmapenhanced& w, std::string& o, std::string& e) { return zipwrap(&w, o, e); }},
        {"JPG", [](tbitmapenhanced& w, std::string& o, std::string& e) { return encodejpegfitted(&w, o, e); }},
        {"JIF", [](tbitmapenhanced& w, std::string& o, std::string& e) { return jpegat(w, o, e, 90); }},
        {"JPEG", [](tbitmapenhanced& w, std::string& o, std::string& e) { return jpegat(w, o, e, 100); }},
        {"ANM", [](tbitmapenhanced& w, std::string& o, std::string& e) { return anmencode(w, "", o, e); }},
        {"ATEP", [](tbitmapenhanced& w, std::string& o, std::string& e) { return anmencode(w, "TEP", o, e); }},
        {"TEP", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writetep(&w, o, e); }},
        {"BTEP", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writetepstyled(&w, 1, e, o); }},
        {"SAN", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writesan(w, o, e); }},
        {"VBMP", vbmpencode},
        {"JPGT", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writejpgt(&w, o, e); }},
        {"XBM", pictureencode<TXBitmap>},
        {"OMI", pictureencode<TOptimisedImage>},
        {"EAN", [](tbitmapenhanced& w, std::string& o, std::string& e) { return stripencode(w, false, o, e); }},
        {"CAN", [](tbitmapenhanced& w, std::string& o, std::string& e) { return stripencode(w, true, o, e); }},
        {"PPM", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writeppm(&w, o, e); }},
        {"PGM", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writepgm(&w, o, e); }},
        {"PBM", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writepbm(&w, o, e); }},
        {"GIF", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writegif(&w, o, e); }},
        {"ICO",
         [](tbitmapenhanced& w, std::string& o, std::string& e) { return writeico(&w, "ico", e, o, icondepth(w)); }},
        {"CUR",
         [](tbitmapenhanced& w, std::string& o, std::string& e) { return writeico(&w, "cur", e, o, icondepth(w)); }},
        {"ANI", [](tbitmapenhanced& w, std::string& o, std::string& e) { return writeani(&w, icondepth(w), e, o); }},
    };
    return table;
}

bool encodeinto(plat::bitmap* image, tbitmapenhanced* enhanced, bool cutandflip, std::string& out, std::string& error) {
    out.clear();
    error = "Unexpected error";
    if (!image) return false;
    error = "Out of memory";
    try {
        // Encoders may change the picture and the record they get, so they work on w and the
        // caller's stay as they were.
        tbitmapenhanced w;
        if (!copybitmap24(&w, image)) return false;
        std::string format = "BMP";
        if (enhanced) {
            w.info = enhanced->info;
            w.defaulttransparent = enhanced->defaulttransparent;
            if (!enhanced->info.format.empty()) format = uppercase(enhanced->info.format);
        } else {
            resetaniminfo(w.info);
        }
        if (cutandflip) {
            // A format without frames gets one cell: a 400-wide strip of 4 becomes 100 wide. The
            // record is brought into line before flipcells is given the picture.
            if (w.info.frames >= 2 && !keepsframes(format)) {
                const int width = std::max(1, w.width() / w.info.frames);
                if (!w.setsize(width, w.height())) return false;
                w.info.cellwidth = width;
                w.info.frames = 1;
            }
            // The flip goes into the pixels, and the flags are cleared so that it is not applied
            // twice.
            if (!keepsflips(format) && (w.info.flipv || w.info.fliph)) {
                if (!flipcells(&w, w.info.flipv, error, w.info.fliph)) return false;
                w.info.flipv = w.info.fliph = 0;
            }
        }
        // Set again because flipcells may have written its own text.
        error = "Out of memory";
        const auto& table = encoders();
        const auto row = table.find(format);
        if (row == table.end()) {
            error = "Unknown format";
            return false;
        }
        if (!row->second(w, out, error)) return false;
        // Wrapped last, over the finished data; base64row takes the same mark off again.
        if (w.info.savebase64 && !out.empty()) {
            tio* io = getio();
            if (!io) return false;
            out = "B64:" + io->base64encode(out, 0);
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool encodeimage(plat::bitmap* image, bool cutandflip, std::string& out, std::string& error) {
    return encodeinto(image, nullptr, cutandflip, out, error);
}

bool encodeimage(tbitmapenhanced* image, bool cutandflip, std::string& out, std::string& error) {
    return encodeinto(image, image, cutandflip, out, error);
}

bool isencoderformat(const std::string& format) {
    return encoders().count(uppercase(format)) > 0;
}

bool saveimage(plat::bitmap* image, std::string& out, std::string& error) {
    // Cuts and flips are asked for here, so what the format cannot record is settled in the
    // pixels.
    return encodeimage(image, true, out, error);
}

bool saveimage(tbitmapenhanced* image, std::string& out, std::string& error) {
    return encodeimage(image, true, out, error);
}

bool convertimagedata(std::string& data, const std::string& format, const std::string& subformat, std::string& error) {
    error = "Out of memory";
    try {
        tbitmapenhanced b;
        if (!loadimage(&b, data, error)) return false;
        if (uppercase(b.info.format) == uppercase(format) && uppercase(b.info.subformat) == uppercase(subformat))
            return true;
        // encodeinto picks the encoder from the record, and an ANM target takes its inner format
        // from the sub-format.
        b.info.format = format;
        b.info.subformat = subformat;
        return saveimage(&b, data, error);
    } catch (...) {
        swallowed();
        return false;
    }
}

void fitsize(int maxwidth, int maxheight, int width, int height, int& outwidth, int& outheight) {
    double w = std::max(1, width), h = std::max(1, height);
    // Shrinks but does not enlarge. 800 x 600 into 400 x 200: the width gives 400 x 300, then the
    // height gives 267 x 200.
    if (maxwidth < w) {
        h = std::nearbyint(maxwidth / w * h);
        w = maxwidth;
    }
    if (h > maxheight) {
        w = std::nearbyint(maxheight / h * w);
        h = maxheight;
    }
    outwidth = static_cast<int>(w);
    outheight = static_cast<int>(h);
}

void scaletofit(int maxwidth, int maxheight, int width, int height, int& outwidth, int& outheight) {
    const double w = std::max(1, width), h = std::max(1, height);
    double fx = maxwidth / w, fy = maxheight / h;
    // A limit of 0 or less counts as a factor of 1. The smaller factor wins so that both sides
    // fit, and it may enlarge: 100 x 50 into 400 x 100 gives factors 4 and 2, so 200 x 100.
    if (fx <= 0) fx = 1;
    if (fy <= 0) fy = 1;
    const double f = std::min(fx, fy);
    // A very thin picture would otherwise come out 0 pixels on its short side.
    outwidth = std::max(1, static_cast<int>(std::nearbyint(w * f)));
    outheight = std::max(1, static_cast<int>(std::nearbyint(h * f)));
}

} // namespace tolvex
