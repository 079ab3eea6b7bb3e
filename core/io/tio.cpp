/*
 * Packs, encodes and unwraps data held in strings. unwrap drives the reading: sniff names the
 * outer format, a matching reader replaces data by what it held, and the loop repeats until an
 * archive has been filled or the wanted kind has been taken off. Compression goes through zlibrun
 * or zlibprocess with pump as callback, so that the user interface keeps answering during long
 * work. Most methods write their error text before they start, so the returned bool, not the text,
 * tells success. The free zlibpack and zlibunpack use the shared service from getio.
 */
#include "core/io/tio.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/containers/tdualmask.h"
#include "core/containers/tnamevalue.h"
#include "core/containers/tnv.h"
#include "core/diag/swallowed.h"
#include "core/io/tzof.h"
#include "core/services/counters.h"
#include "core/startup/shutdown.h"
#include "core/services/getters.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp.h"

namespace tolvex {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of alphabet, built at compile time: 'A' gives 0, '/' gives 63, and a byte outside
// the alphabet gives -1.
constexpr std::array<int8_t, 256> decodetable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto base64values = decodetable();

const std::string blockstart = "[-----", blockend = "]-----";

bool startswith(const std::string& s, const char* prefix) {
    // With start position 0, rfind can match at the front alone and does not search the rest of s.
    return s.rfind(prefix, 0) == 0;
}

} // namespace

tio::tio() {
    countobjectkind(okmanagedio, countup);
}

tio::~tio() {
    countobjectkind(okmanagedio, countdown);
}

void tio::pump(bool final) {
    // Only the user-interface thread may run its messages; workers decode quietly.
    if (quiet || !plat::app::isuithread()) return;
    const int64_t now = tickms();
    // Calls that are not final return early until the interval has passed, so callbacks may come
    // as often as they like; a final call ignores the interval.
    if (!final && now - lastpump_ < 100 * msfixed) return;
    // Set before the messages run, so that a call nested in one of them already sees the new time.
    lastpump_ = now;
    const tshutdownhold hold; // a close asked for meanwhile must not free this service under us
    plat::app::processmessages();
}

bool tio::zlib(std::string& text, std::string& error, bool compress) {
    error = "Out of memory";
    // The comma expression runs the final pump after success only and still yields true.
    return zlibprocess(text, compress, [this] { pump(false); }) && (pump(true), true);
}

bool tio::pack(std::string& text, std::string& error) {
    error = "Out of memory";
    std::string packed;
    if (!zlibrun(
            text, packed, true, [this] { pump(false); }, "C!1")) {
        text.clear();
        return false;
    }
    pump(true);
    try {
        // packed begins with the three-byte mark "C!1", so its size less 3 is the compressed size.
        // Compression has to save at least one byte, else the text is stored behind "C!0": 100
        // bytes that compress to 100 are stored, and the result never exceeds the input by more
        // than 3 bytes.
        if (packed.size() - 3 < text.size())
            text.swap(packed);
        else
            text.insert(0, "C!0");
        return true;
    } catch (...) {
        swallowed();
        text.clear();
        return false;
    }
}

bool tio::unpack(std::string& text, std::string& error) {
    error = "Out of memory";
    if (startswith(text, "C!0")) {
        text.erase(0, 3);
        return true;
    }
    if (startswith(text, "C!1")) {
        std::string plain;
        const bool ok = zlibrun(
            std::string_view(text).substr(3), plain, false, [this] { pump(false); }, "");
        // The swap happens on failure too, so text then holds whatever zlibrun left in plain. It
        // must come after the call, which reads text through a view.
        text.swap(plain);
        if (ok) pump(true);
        return ok;
    }
    // A text too short to hold a mark is tried as a bare compressed stream; a longer one without a
    // known mark is refused and cleared.
    if (text.size() < 3) return zlib(text, error, false);
    error = "Unknown format";
    text.clear();
    return false;
}

bool tio::deflateraw(std::string& text, std::string& error) {
    return zlib(text, error, true);
}

bool tio::inflateraw(std::string& text, std::string& error) {
    return zlib(text, error, false);
}

void tio::appendpart(std::string& text, const std::string& data) {
    try {
        // readpart refuses lengths with the top bit set, so a larger part is not written at all,
        // and the caller is not told.
        if (data.size() > 0x7FFFFFFFu) return;
        // The length goes in front as four bytes, lowest first: 300 becomes 44, 1, 0, 0.
        const auto n = static_cast<uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            text += static_cast<char>((n >> (8 * i)) & 255);
        text += data;
    } catch (...) {
        swallowed();
    }
}

// position counts from 1 and moves only on success, so parts can be read one after another until
// this returns false. With a 5-byte part alone in a 9-byte source, position goes from 1 to 10, and
// the next call fails.
bool tio::readpart(int32_t& position, const std::string& source, std::string& part) {
    part.clear();
    try {
        const int64_t p = position, length = static_cast<int64_t>(source.size());
        // The four length bytes stand at p to p + 3 and must all lie inside source.
        if (p < 1 || p + 3 > length) return false;
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(source[static_cast<size_t>(p - 1 + i)]);
        // Tested in 64 bits before anything is copied, so a damaged length can neither wrap nor
        // reach past the end.
        if ((n & 0x80000000u) || p + 3 + int64_t(n) > length) return false;
        part.assign(source, static_cast<size_t>(p + 3), n);
        position = static_cast<int32_t>(p + 4 + n);
        return part.size() == n;
    } catch (...) {
        swallowed();
        part.clear();
        return false;
    }
}

void tio::overwriteat(std::string& data, const std::string& replacement, int32_t start) {
    if (start < 1 || static_cast<size_t>(start) > data.size()) return;
    const size_t at = static_cast<size_t>(start - 1);
    // The replacement is cut to the room left, so data keeps its size: "XYZ" at 4 in "abcde" gives
    // "abcXY".
    data.replace(at, std::min(replacement.size(), data.size() - at), replacement, 0, data.size() - at);
}

bool tio::base64encodeex(const std::string& source, std::string& text, int linelength, std::string& error) {
    error = "Out of memory";
    text.clear();
    if (source.empty()) return false;
    try {
        const size_t groups = (source.size() + 2) / 3;
        // An upper bound, trimmed after the loop. Five bytes with linelength 4 make 8 characters
        // and reserve 3 breaks, of which 2 are written.
        const size_t breaks = linelength > 0 ? groups * 4 / static_cast<size_t>(linelength) + 1 : 0;
        text.resize(groups * 4 + breaks * 2);
        char* out = text.data();
        const auto* in = reinterpret_cast<const unsigned char*>(source.data());
        const size_t n = source.size();
        int line = 0;
        for (size_t i = 0; i < n; i += 3) {
            const uint32_t b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0, b2 = i + 2 < n ? in[i + 2] : 0;
            const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
            *out++ = alphabet[(v >> 18) & 63];
            *out++ = alphabet[(v >> 12) & 63];
            *out++ = i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
            *out++ = i + 2 < n ? alphabet[v & 63] : '=';
            // Groups of four are never split: a linelength of 10 gives lines of 12. A full last
            // line gets its break too.
            if (linelength > 0 && (line += 4) >= linelength) {
                *out++ = '\r';
                *out++ = '\n';
                line = 0;
            }
        }
        text.resize(static_cast<size_t>(out - text.data()));
        return true;
    } catch (...) {
        swallowed();
        text.clear();
        return false;
    }
}

// source is taken by value, so a caller may pass the same string twice; base64encodeex clears text
// before it reads source.
bool tio::base64encode(std::string source, int linelength, std::string& text) {
    std::string error;
    return base64encodeex(source, text, linelength, error);
}

std::string tio::base64encode(const std::string& source, int linelength) {
    std::string text, error;
    base64encodeex(source, text, linelength, error);
    return text;
}

bool tio::base64decodeex(const std::string& source, std::string& data, std::string& error) {
    error = "Out of memory";
    data.clear();
    if (source.empty()) return false;
    try {
        // Each four characters give three bytes and a shorter rest at most two, so the raw writes
        // below stay inside the buffer.
        data.resize(source.size() / 4 * 3 + 3);
        char* out = data.data();
        const size_t n = source.size();
        uint32_t acc = 0;
        int count = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(source[i]);
            // The first '=' ends the data. Other bytes outside the alphabet, line breaks among
            // them, are skipped below.
            if (c == '=') break;
            const int v = base64values[c];
            if (v < 0) continue;
            acc = (acc << 6) | static_cast<uint32_t>(v);
            if (++count == 4) {
                *out++ = static_cast<char>(acc >> 16);
                *out++ = static_cast<char>(acc >> 8);
                *out++ = static_cast<char>(acc);
                acc = 0;
                count = 0;
                // A lone last character right after a complete group is not read.
                if (i + 2 == n) break;
            }
        }
        // Three characters hold 18 bits and give two bytes, two hold 12 bits and give one; the
        // spare low bits are dropped. For "TQ" acc is 19 * 64 + 16 = 1232, and 1232 >> 4 is 77,
        // 'M'. A single character is filled up with zero bits.
        if (count == 3) {
            *out++ = static_cast<char>(acc >> 10);
            *out++ = static_cast<char>(acc >> 2);
        } else if (count == 2) {
            *out++ = static_cast<char>(acc >> 4);
        } else if (count == 1) {
            *out++ = static_cast<char>(acc << 2);
        }
        data.resize(static_cast<size_t>(out - data.data()));
        // A source without a single alphabet character also ends here, with data empty.
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

bool tio::base64decode(std::string source, std::string& data) {
    std::string error;
    return base64decodeex(source, data, error);
}

std::string tio::base64decode(const std::string& source) {
    std::string data, error;
    base64decodeex(source, data, error);
    return data;
}

// Base64 comes off first, then the compression, which has no length in front. zlibunpack works
// through getio, so this fails while that service is absent.
bool tio::c64decode(const std::string& text, std::string& data) {
    std::string error;
    if (base64decodeex(text, data, error) && zlibunpack(data, error, true)) return true;
    data.clear();
    return false;
}

std::string tio::c64decode(const std::string& text) {
    std::string data;
    c64decode(text, data);
    return data;
}

bool tio::lettersdecode(std::string& text, std::string& error) {
    error = "Out of memory";
    try {
        std::string bytes;
        bytes.reserve(text.size() / 2);
        int low = -1;
        for (char c : text) {
            // Two letters make a byte, the low half first, with 'a' to 'p' for 0 to 15: "bc" gives
            // 1 + 16 * 2 = 33, '!'. Other bytes are skipped and an odd last letter is dropped.
            if (c < 'a' || c > 'p') continue;
            if (low < 0) {
                low = c - 'a';
            } else {
                bytes += static_cast<char>(low + 16 * (c - 'a'));
                low = -1;
            }
        }
        text.swap(bytes);
        return true;
    } catch (...) {
        swallowed();
        text.clear();
        return false;
    }
}

int tio::sniff(const std::string& data) {
    // The prefix tests come before the search for a text block, so a packed text or archive that
    // happens to contain block marks keeps its own kind.
    if (startswith(data, "C!")) return kindpacked;
    if (startswith(data, "BM")) return kindpicture;
    if (startswith(data, "KRB!")) return kindarchive;
    if (startswith(data, "LST!")) return kindlist;
    if (hastextblock(data)) return kindtextblocks;
    return kindnone;
}

bool tio::hastextblock(const std::string& text) {
    const size_t start = text.find(blockstart);
    // The end mark counts only after the whole start mark.
    return start != std::string::npos && text.find(blockend, start + blockstart.size()) != std::string::npos;
}

// Each pass takes one layer off data in place, so data is changed even when a later pass fails. A
// picture holding a packed archive needs three passes: picture, packed, archive. The archive kinds
// need an object that is a tnamevalue, or their reader fails.
bool tio::unwrap(std::string& data, tobjectex* archive, int targetkind, std::string& error) {
    error = "Unknown format";
    // The limit ends the work on data that keeps unwrapping into further layers.
    for (int pass = 0; pass < 10; ++pass) {
        const int kind = sniff(data);
        bool ok = false;
        switch (kind) {
        case kindpacked:
            ok = unpack(data, error);
            break;
        case kindpicture:
            ok = picturetodata(data, error);
            break;
        case kindarchive:
            ok = readarchive(archive, data, error);
            break;
        case kindlist:
            ok = readpack(archive, "LST!", data, error);
            break;
        case kindtextblocks:
            ok = readtextblocks(archive, data, error);
            break;
        default:
            error = "Unknown format";
            return false;
        }
        if (!ok) return false;
        // This relies on the order of the kinds: those that fill the archive must not be below
        // kindarchive, and packed and picture must be below it.
        if (kind >= kindarchive) {
            static_cast<tnamevalue*>(archive)->setkind(kind); // the readers checked it
            return true;
        }
        if (kind == targetkind) return true;
    }
    error = "Unknown format";
    return false;
}

bool tio::readarchive(tobjectex* archive, const std::string& data, std::string& error) {
    return readpack(archive, "KRB!", data, error);
}

bool tio::isarchive(const tobjectex* archive) {
    return dynamic_cast<const tnamevalue*>(archive) != nullptr;
}

// The strict reader for both signatures: one bad record fails the whole call, but records added
// before it stay in archive.
bool tio::readpack(tobjectex* object, const std::string& signature, const std::string& data, std::string& error) {
    auto* archive = dynamic_cast<tnamevalue*>(object);
    if (!archive) {
        error = "Index out of range";
        return false;
    }
    try {
        tnv nv;
        nv.target = const_cast<std::string*>(&data); // only read
        if (!nv.beginread(signature, error)) return false;
        std::string name, value;
        while (nv.hasmore()) {
            if (!nv.readrecord(name, value, error)) return false;
            if (name.empty()) continue;
            const int index = archive->add(name);
            if (index < 0) {
                error = "Capacity reached";
                return false;
            }
            // Swapping hands the value to the archive without copying its bytes.
            archive->dataref(index)->swap(value);
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Unlike readpack, this skips a block it cannot read and goes on. One record read anywhere makes
// the call succeed, since a text may hold marks that enclose something else.
bool tio::readtextblocks(tobjectex* object, const std::string& text, std::string& error) {
    auto* archive = dynamic_cast<tnamevalue*>(object);
    if (!archive) {
        error = "Index out of range";
        return false;
    }
    bool any = false;
    try {
        size_t start = std::string::npos;
        for (size_t i = 0; i + blockend.size() <= text.size(); ++i) {
            if (i % 32768 == 0) pump(false);
            const char c = text[i];
            if (c == '[' && text.compare(i, blockstart.size(), blockstart) == 0) {
                start = i; // a later start replaces an unmatched one
            } else if (c == ']' && start != std::string::npos && text.compare(i, blockend.size(), blockend) == 0) {
                // The marks may stay in the block, because lettersdecode passes over brackets and
                // dashes.
                std::string block = text.substr(start, i - start + 1), dummy;
                start = std::string::npos;
                if (!lettersdecode(block, dummy)) continue;
                tnv nv;
                nv.target = &block;
                if (!nv.beginread("!", dummy)) continue;
                std::string name, value;
                // A block carries at most two records.
                for (int records = 0; records < 2 && nv.hasmore(); ++records) {
                    if (!nv.readrecord(name, value, dummy)) break;
                    // Set before the name is looked at, so a record without a name also counts as
                    // success.
                    any = true;
                    if (name.empty()) continue;
                    const int index = archive->add(name);
                    if (index >= 0) archive->dataref(index)->swap(value);
                }
            }
        }
        pump(true);
    } catch (...) {
        // Records read before the exception still decide the result below.
        swallowed();
    }
    if (!any) error = "Unknown format";
    return any;
}

bool tio::picturetodata(std::string& data, std::string& error) {
    error = "Unknown format";
    try {
        // Only 24-bit files carry data; the reader would widen other depths.
        if (data.size() < 30 || !startswith(data, "BM")) {
            data.clear();
            return false;
        }
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(data[at]); };
        const uint32_t headersize = byte(14) | byte(15) << 8 | byte(16) << 16 | uint32_t(byte(17)) << 24;
        // The bit depth stands at byte 24 after the 12-byte core header and at byte 28 with the
        // longer info headers.
        const size_t bitsat = headersize == 12 ? 24 : 28;
        plat::bitmap picture;
        if ((byte(bitsat) | byte(bitsat + 1) << 8) != 24 || !plat::decodebmp(data, picture)) {
            data.clear();
            return false;
        }
        std::string out;
        const bool ok = bitmaptodata(picture, out, error);
        // bitmaptodata leaves out empty when it fails, so data is then emptied as well.
        data.swap(out);
        return ok;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

bool tio::bitmaptodata(const plat::bitmap& picture, std::string& data, std::string& error) {
    error = "Unknown format";
    data.clear();
    const int w = picture.width();
    // Data pictures are square with 24 bits per pixel; others are refused before a pixel is read.
    if (picture.format() != plat::pixelformat::pf24bit || w <= 0 || picture.height() != w) return false;
    try {
        int64_t length = -1;
        // Searches back from the last pixel for the end mark, a pixel with red 0 to 2. Pixels
        // after it must therefore have a red above 2. Red tells how many bytes of the group before
        // it are unused: a mark at x 4, y 2 in a picture 10 wide, with red 1, gives 3 * 24 - 1 =
        // 71 bytes.
        for (int y = w - 1; y >= 0 && length < 0; --y) {
            const uint8_t* row = picture.row(y);
            for (int x = w - 1; x >= 0; --x) {
                const int red = row[x * 3 + 2];
                if (red <= 2) {
                    length = 3 * (int64_t(y) * w + x) - red;
                    // A mark in the very first pixel has no group before it, so there only red 0
                    // is valid and means empty data.
                    if (length < 0) return false;
                    break;
                }
            }
        }
        if (length < 0) return false;
        data.resize(static_cast<size_t>(length));
        for (int64_t i = 0; i < length; ++i) {
            const int64_t pixel = i / 3;
            const uint8_t* row = picture.row(static_cast<int>(pixel / w));
            // Rows store blue, green, red, while the data runs red, green, blue. Byte 7 belongs to
            // pixel 2 and is its green: 2 * 3 + 2 - 1 = 7.
            data[static_cast<size_t>(i)] = static_cast<char>(row[(pixel % w) * 3 + 2 - i % 3]);
        }
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

tdualmask* tio::dualmask() {
    // Built on the first call and kept by this object, so callers must not delete it.
    if (!dualmask_) {
        dualmask_.reset(newdualmask("*", ""));
    }
    return dualmask_.get();
}

// noprefix must be the same here and in zlibunpack, as nothing in the result tells whether the
// length stands in front.
bool zlibpack(std::string& text, std::string& error, bool noprefix) {
    tio* io = getio();
    if (!io || !io->deflateraw(text, error)) return false;
    if (noprefix) return true;
    std::string part;
    tio::appendpart(part, text);
    text.swap(part);
    return true;
}

bool zlibunpack(std::string& text, std::string& error, bool noprefix) {
    tio* io = getio();
    // error is left as it was in this case.
    if (!io) return false;
    if (!noprefix) {
        std::string part;
        int32_t position = 1;
        if (!tio::readpart(position, text, part)) {
            error = "Unknown format";
            text.clear();
            return false;
        }
        // Only the first part is kept; bytes after it are dropped.
        text.swap(part);
    }
    return io->inflateraw(text, error);
}

tio* newio() {
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) tio;
}

tio* getio() {
    return getservice<tio>(&ioslot);
}

} // namespace tolvex
