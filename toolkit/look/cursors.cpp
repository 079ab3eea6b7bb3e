/*
 * Keeps one table of screen cursors, fills its entries from cursor files or raw cursor content,
 * and shows them on native windows. Input passes through setcursorfromfile, which reads a file if
 * the text is a drive path, then tries the CUR decoder and after it the ANI decoder. Decoding
 * works on a temporary entry, and the shared table takes the result or falls back to the standard
 * shape. applycursor later picks the picture or the shape from that table.
 */
#include "toolkit/look/cursors.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/icon.h"
#include "imaging/codecs/ani.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

using plat::win::cursorshape;

struct standardcursor {
    int id;
    cursorshape shape;
};

// The shape each id shows without a cursor of its own: size and drag show the hand as well.
constexpr standardcursor standards[] = {
    {cursorids::link, cursorshape::hand},   {cursorids::busy, cursorshape::busy},
    {cursorids::spare, cursorshape::hand},  {cursorids::drag, cursorshape::hand},
    {cursorids::size, cursorshape::hand},   {cursorids::ibeam, cursorshape::ibeam},
    {cursorids::cross, cursorshape::cross}, {cursorids::arrow, cursorshape::arrow},
};
// The table takes its size from the list above, so a new row there is enough to add an entry.
constexpr size_t cursorcount = std::size(standards);

// Built on the first call, so it is ready even for code that runs during static initialisation.
// Ids and shapes are set only here; later changes touch just the picture and the hot spot.
std::array<tscreencursor, cursorcount>& table() {
    static std::array<tscreencursor, cursorcount> entries = [] {
        std::array<tscreencursor, cursorcount> t;
        for (size_t i = 0; i < cursorcount; ++i) {
            t[i].id = standards[i].id;
            t[i].shape = standards[i].shape;
        }
        return t;
    }();
    return entries;
}

// The pointer leads into the static table and stays valid while the program runs.
tscreencursor* entryof(int id) {
    for (tscreencursor& e : table())
        if (e.id == id) return &e;
    return nullptr;
}

// The file's bytes when it is a plain file of at most the cap; nothing is read past it.
bool readcapped(const std::string& path, std::string& data) {
    plat::sys::file f;
    if (!plat::sys::fileexists(path) || !f.open(path, plat::sys::openmode::read)) return false;
    const int64_t size = f.size();
    if (size <= 0 || size > maxcursorbytes) return false;
    data.resize(static_cast<size_t>(size));
    // A short read counts as a failure, so a partly read file is never decoded.
    const int64_t got = f.read(data.data(), size);
    if (got != size) return false;
    return true;
}

// Zero sides are refused too, which the clamps and buffer sizes in decodeani rely on.
bool fits(int width, int height) {
    return width > 0 && height > 0 && width <= maxcursorside && height <= maxcursorside;
}

// A cursor file (type 2): the entry nearest 32 x 32 with its hot spot.
bool decodecur(const std::string& data, tscreencursor& out) {
    // The first six bytes are the header: a zero word, then the type. Icon files carry type 1 and
    // are turned away here.
    if (data.size() < 6 || getle<uint16_t>(data, 0) != 0 || getle<uint16_t>(data, 2) != 2) return false;
    ticon icon;
    std::string error;
    if (!icon.loadfromdata(data, error) || !fits(icon.width, icon.height)) return false;
    out.picture = icon.picture();
    out.hotx = icon.hotx;
    out.hoty = icon.hoty;
    return out.picture.valid();
}

// An animated cursor: its first frame, the key colour of a transparent strip made clear.
bool decodeani(const std::string& data, tscreencursor& out) {
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || !sametext(data.substr(8, 4), "ACON")) return false;
    tbitmapenhanced strip;
    std::string error;
    if (!readani(&strip, error, data)) return false;
    // The frames lie side by side, so the first one is the left cell: a strip 128 wide with cells
    // of 32 gives a picture 32 wide. Without a cell width the whole strip is the frame. The check
    // below keeps the pixel loop inside the strip.
    const int w = strip.info.cellwidth > 0 ? strip.info.cellwidth : strip.width(), h = strip.height();
    if (!fits(w, h) || w > strip.width()) return false;
    // The top left pixel gives the key colour, and each pixel of that colour turns clear, wherever
    // it lies in the frame.
    const plat::color key = strip.pixel(0, 0);
    const bool keyed = strip.info.transparent != 0;
    plat::win::picture32 picture{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const plat::color c = strip.pixel(x, y);
            // Packed with red above blue and full alpha: red 1, green 2, blue 3 becomes
            // 0xFF010203.
            const uint32_t argb = (uint32_t(plat::getr(c)) << 16) | (uint32_t(plat::getg(c)) << 8) | plat::getb(c);
            picture.pixels[static_cast<size_t>(y) * w + x] = keyed && c == key ? 0 : 0xFF000000u | argb;
        }
    out.picture = std::move(picture);
    // A hot spot outside the frame is moved to its nearest edge.
    out.hotx = std::clamp(strip.info.hotx, 0, w - 1);
    out.hoty = std::clamp(strip.info.hoty, 0, h - 1);
    return true;
}

bool decodecursor(const std::string& data, tscreencursor& out) {
    // The size is tested here as well because content held directly in a slot does not pass
    // through readcapped.
    if (data.empty() || static_cast<int64_t>(data.size()) > maxcursorbytes) return false;
    return decodecur(data, out) || decodeani(data, out);
}

} // namespace

const tscreencursor* screencursor(int id) {
    return entryof(id);
}

int cursorid(int kind) {
    // The temporary kind shows the spare entry, which a page fills from a cursor file.
    constexpr int ids[] = {cursorids::arrow, cursorids::link, cursorids::ibeam, cursorids::busy,
                           cursorids::size,  cursorids::drag, cursorids::cross, cursorids::spare};
    // Kind 7 gives the spare id. Numbers outside 0..7 give 0, which no table entry has, so a
    // lookup with it finds nothing.
    return kind >= 0 && kind < static_cast<int>(std::size(ids)) ? ids[kind] : 0;
}

int cursorslot(int kind) {
    return kind >= 0 && kind <= 6 ? 400 + kind : -1;
}

std::string cursorkindname(int kind) {
    static const char* const names[cursorkindcount] = {"arrow", "link", "text",  "busy",
                                                       "size",  "drag", "cross", "temp"};
    return kind >= 0 && kind < cursorkindcount ? captiontext(names[kind]) : "?";
}

void setcursorfromfile(int id, const std::string& text) {
    tscreencursor* entry = entryof(id);
    if (entry == nullptr) return;
    try {
        tscreencursor loaded;
        bool ok = false;
        // Cursor content cannot pass for a path: its second byte is zero in CUR data and "I" in
        // RIFF data, never a colon. A relative path such as "a.cur" is taken as content and fails
        // to decode.
        if (text.empty() || text.compare(0, 2, "\\\\") == 0) {
            // Nothing to load, or a network share: none is opened for a settings value.
        } else if (text.size() >= 3 && text.compare(1, 2, ":\\") == 0) {
            std::string data;
            ok = readcapped(text, data) && decodecursor(data, loaded);
        } else {
            ok = decodecursor(text, loaded);
        }
        // A failed load clears the old picture instead of keeping it, so the entry always reflects
        // the latest text.
        entry->picture = ok ? std::move(loaded.picture) : plat::win::picture32{};
        entry->hotx = ok ? loaded.hotx : 0;
        entry->hoty = ok ? loaded.hoty : 0;
    } catch (...) {
        swallowed();
        entry->picture = {};
        entry->hotx = entry->hoty = 0;
    }
}

void resetcursors() {
    for (tscreencursor& e : table()) {
        e.picture = {};
        e.hotx = e.hoty = 0;
    }
}

void applycursor(plat::win::window& window, int id) {
    const tscreencursor* entry = entryof(id);
    // The arrow is in the table from the start, so the entry is never null after this.
    if (entry == nullptr) entry = entryof(cursorids::arrow);
    if (entry->loaded())
        window.setcursorpicture(entry->picture, entry->hotx, entry->hoty);
    else
        window.setcursor(entry->shape);
}

} // namespace tolvex
