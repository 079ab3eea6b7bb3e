/*
 * Loads and saves pictures written as printable characters, each standing for a six-bit value. A
 * load first runs readheader for the depth, size and palette, then unpacks one to six pixels from
 * each symbol until the picture is full or "#" ends it. Saving does the reverse with the object's
 * own depth and line style, through a writer that goes quiet after its first failure. The packing
 * and number helpers are also what the separate colour-reducing writer builds on, so both must
 * keep the same symbol layout.
 */
#include "imaging/formats/textpicture.h"

#include "core/diag/swallowed.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

// A character's place here is its value; tepvalue computes the same mapping by ranges, so the two
// must change together.
constexpr const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()";

// Preloaded into the first eight palette entries; colours listed in a header overwrite them from
// entry 0 on.
constexpr std::array<color, 8> defaultcolours = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00,
                                                 0xFF0000, 0xC0C0C0, 0x808080, 0xFFFFFF};

int palettesize(int depth) {
    return 1 << depth;
}

// The indices one symbol value carries at a depth.
int unpack(int depth, int v, int (&indices)[6]) {
    // The first pixel sits in the lowest bits. At depth 2 the value 27 gives 3, 2, 1; at depth 3
    // it gives 3, 3. From depth 4 on a symbol is one index, held within the palette: 40 at depth 4
    // becomes 15.
    switch (depth) {
    case 1:
        for (int k = 0; k < 6; ++k)
            indices[k] = (v >> k) & 1;
        return 6;
    case 2:
        indices[0] = v & 3, indices[1] = (v >> 2) & 3, indices[2] = v >> 4;
        return 3;
    case 3:
        indices[0] = v & 7, indices[1] = v >> 3;
        return 2;
    default:
        indices[0] = std::min(v, palettesize(depth) - 1);
        return 1;
    }
}

struct theader {
    int depth = 0, width = 0, height = 0;
    std::array<color, 64> palette{};
};

// The first pass: from position to just after "~".
bool readheader(TByteStream& in, int64_t& position, theader& header) {
    // The states are: 0 waiting for "T", 1 depth, 2 width, 3 height, 4 palette colours. Braces
    // nest, and everything inside them is skipped.
    int comments = 0, state = 0, symbols = 0, value = 0, entry = 0;
    for (;; ++position) {
        uint8_t c;
        if (!in.readbyte(position, c)) return false;
        if (c == '{') {
            ++comments;
            continue;
        }
        if (c == '}') {
            --comments;
            continue;
        }
        if (comments != 0) continue;
        // An end mark before "~" means the header never finished.
        if (c == '#') return false;
        if (c == '~') {
            ++position;
            return header.depth > 0 && header.width > 0 && header.height > 0;
        }
        const int v = tepvalue(static_cast<char>(c));
        // Characters outside the alphabet are ignored, which lets quotes, plus signs and line
        // breaks stand anywhere.
        if (v < 0) continue;
        switch (state) {
        case 0:
            // 29 is the value of "T"; other symbols before it are passed over.
            if (v == 29) state = 1;
            break;
        case 1:
            if (v < 1 || v > 6) return false;
            header.depth = v;
            header.palette.fill(0);
            std::copy(defaultcolours.begin(), defaultcolours.end(), header.palette.begin());
            state = 2;
            break;
        default:
            // Numbers come lowest six bits first: "050" is 0 + 5 * 64 = 320.
            value += v << (6 * symbols);
            ++symbols;
            if (state == 2 && symbols == 3) {
                header.width = value, state = 3, symbols = value = 0;
            } else if (state == 3 && symbols == 3) {
                header.height = value, state = 4, symbols = value = 0;
            } else if (state == 4 && symbols == 4) {
                // Colours beyond what the depth can address are read but dropped.
                if (entry < palettesize(header.depth)) header.palette[static_cast<size_t>(entry++)] = value;
                symbols = value = 0;
            }
        }
    }
}

// Writes through the byte stream's window, remembering whether every write went through.
struct twriter {
    TByteStream& out;
    int64_t position;
    bool ok = true;
    void text(const std::string& s) {
        // After one failed write nothing more is attempted, so a gap cannot be followed by later
        // text.
        if (ok) ok = out.writetext(position, s);
    }
    void symbol(int v) { text(std::string(1, tepsymbol(v))); }
};

} // namespace

int teppixelspersymbol(int depth) {
    return depth == 1 ? 6 : depth == 2 ? 3 : depth == 3 ? 2 : 1;
}

// The inverse of unpack: 3, 2, 1 at depth 2 gives 3 + 8 + 16 = 27. Beyond depth 1 nothing is
// masked, so the indices must already fit the depth.
int teppack(int depth, const int (&indices)[6]) {
    switch (depth) {
    case 1: {
        int v = 0;
        for (int k = 0; k < 6; ++k)
            v |= (indices[k] & 1) << k;
        return v;
    }
    case 2:
        return indices[0] + 4 * indices[1] + 16 * indices[2];
    case 3:
        return indices[0] + 8 * indices[1];
    default:
        return indices[0];
    }
}

char tepsymbol(int value) {
    return value >= 0 && value < 64 ? alphabet[value] : '0';
}

int tepvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c == '(') return 62;
    if (c == ')') return 63;
    return -1;
}

std::string tepnumber(int number, bool colour) {
    std::string out;
    // Three symbols hold 18 bits and four hold 24. The size 100 is 36 + 1 * 64 and becomes "a10".
    for (int k = 0; k < (colour ? 4 : 3); ++k)
        out += tepsymbol((number >> (6 * k)) & 63);
    return out;
}

// The whole header up to "~" must lie within the first 4096 bytes; otherwise the result is false
// and the outputs are untouched.
bool tepstatedsize(const std::string& data, int64_t& width, int64_t& height) {
    std::string copy = data.substr(0, 4096);
    stringbyteport port(copy);
    TByteStream in;
    theader header;
    int64_t position = 0;
    if (!in.attach(&port) || !readheader(in, position, header)) return false;
    width = header.width;
    height = header.height;
    return true;
}

TTextPicture::TTextPicture() = default;

TTextPicture::~TTextPicture() = default;

// Used for saving only; a load takes its depth from the header and leaves this one alone.
void TTextPicture::setdepth(int depth) {
    depth_ = std::clamp(depth, 1, 6);
}

void TTextPicture::setlinestyle(int style) {
    linestyle_ = std::clamp(style, 0, 2);
}

void TTextPicture::assign(const TTextPicture& source) {
    if (&source == this) return;
    assign(source.bitmap_.get());
    linestyle_ = source.linestyle_;
    depth_ = source.depth_;
}

void TTextPicture::assign(plat::bitmap* source) {
    if (source) assignpicture(*source);
}

void TTextPicture::LoadFromStream(bytestreamport& stream) {
    decoded_ = false;
    pastcaps_ = false;
    try {
        progress(0, 0, "Loading");
        ensure24bit(bitmap_.get());
        TByteStream in;
        if (!in.attach(&stream)) return;
        int64_t position = stream.position();
        theader header;
        const bool valid = readheader(in, position, header);
        pastcaps_ = valid && !plat::bitmapsizeallowed(header.width, header.height);
        if (!valid || pastcaps_) {
            // Leaves the stream where header reading stopped; the earlier picture is not resized.
            stream.seek(position);
            return;
        }
        if (!sizebitmap24(bitmap_.get(), header.width, header.height)) return;
        decoded_ = true;
        // Pixels the data does not reach stay white, and the load still counts as decoded.
        bitmap_->clear(0xFFFFFF);
        const int64_t total = static_cast<int64_t>(header.width) * header.height;
        // At least 1, because the progress percentage divides by it.
        const int64_t size = std::max<int64_t>(stream.size(), 1);
        const int top = palettesize(header.depth) - 1;
        std::array<pixeltriple, 64> colours;
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = colortopixel(header.palette[i] & 0xFFFFFF);
        int64_t pixel = 0;
        int comments = 0, characters = 0;
        uint8_t c;
        while (pixel < total && in.readbyte(position, c)) {
            ++position;
            if (++characters == 10000) {
                characters = 0;
                progress(1, static_cast<int>(std::min<int64_t>(100, (position + 1) * 100 / size)), "Loading");
            }
            if (c == '{')
                ++comments;
            else if (c == '}')
                --comments;
            if (comments != 0 || c == '{' || c == '}') continue;
            if (c == '#') break;
            const int v = tepvalue(static_cast<char>(c));
            if (v < 0) continue;
            int indices[6];
            const int n = unpack(header.depth, v, indices);
            // The bound drops the padding of the last symbol: 10 pixels at depth 1 use all six
            // places of the first symbol and four of the second.
            for (int k = 0; k < n && pixel < total; ++k, ++pixel) {
                // Pixels are numbered straight through the rows, so at width 4 pixel 5 is x 1, y
                // 1.
                const int x = static_cast<int>(pixel % header.width), y = static_cast<int>(pixel / header.width);
                writetriple(bitmap_->row(y) + 3 * x, colours[static_cast<size_t>(std::min(indices[k], top))]);
            }
        }
        stream.seek(position);
        progress(2, 100, "Loading");
    } catch (...) {
        swallowed();
    }
}

void TTextPicture::SaveToStream(bytestreamport& stream) {
    try {
        progress(0, 0, "Saving");
        plat::bitmap* b = bitmap_.get();
        if (!valid24bit(b) || b->width() > maxtepside || b->height() > maxtepside) return;
        TByteStream out;
        if (!out.attach(&stream)) return;
        twriter w{out, stream.position()};
        const int d = depth_, size = palettesize(d), per = teppixelspersymbol(d);
        w.text("T");
        w.symbol(d);
        w.text(tepnumber(b->width(), false) + tepnumber(b->height(), false));

        std::vector<pixeltriple> palette;
        // Collects distinct colours in reading order until the depth's palette is full. No
        // reduction takes place: at depth 1 a third colour is not listed, and its pixels are
        // written as index 0.
        for (int y = 0; y < b->height() && static_cast<int>(palette.size()) < size; ++y) {
            const uint8_t* p = b->row(y);
            for (int x = 0; x < b->width() && static_cast<int>(palette.size()) < size; ++x, p += 3)
                if (std::find(palette.begin(), palette.end(), readtriple(p)) == palette.end())
                    palette.push_back(readtriple(p));
        }
        for (const pixeltriple& t : palette)
            w.text(tepnumber(tripletocolor(t), true));
        w.text("~");
        if (linestyle_ == 1) w.text("'+'");
        if (linestyle_ == 2) w.text("\r\n");

        const int limit = linestyle_ == 1 ? 250 : 68;
        int sincebreak = 0, breaks = 0, group[6] = {0, 0, 0, 0, 0, 0}, filled = 0;
        // Writes one full group and, in styles 1 and 2, breaks after every limit symbols. In style
        // 1 the third break and every fourth one after it also start a new line.
        auto emit = [&]() {
            w.symbol(teppack(d, group));
            filled = 0;
            if (linestyle_ == 0 || ++sincebreak < limit) return;
            sincebreak = 0;
            ++breaks;
            w.text(linestyle_ == 2 ? "\r\n" : breaks % 4 == 3 ? "'+\r\n'" : "'+'");
        };
        for (int y = 0; y < b->height() && w.ok; ++y) {
            const uint8_t* p = b->row(y);
            for (int x = 0; x < b->width(); ++x, p += 3) {
                const auto at = std::find(palette.begin(), palette.end(), readtriple(p));
                group[filled++] = at == palette.end() ? 0 : static_cast<int>(at - palette.begin());
                if (filled == per) emit();
            }
            progress(1, (y + 1) * 100 / b->height(), "Saving");
        }
        // The places past filled still hold indices of the previous group. That does no harm,
        // since loading stops at the last pixel.
        if (filled > 0) w.symbol(teppack(d, group));
        w.text("#");
        // The buffered text has to reach the stream before the stream is moved to the end of what
        // was written.
        out.flush();
        stream.seek(w.position);
        progress(2, 100, "Saving");
    } catch (...) {
        swallowed();
    }
}

// True does not mean a picture was found, because LoadFromStream handles its own failures;
// decoded_ tells that.
bool TTextPicture::loadfromtext(const std::string& text) {
    try {
        std::string data = text;
        stringbyteport port(data);
        LoadFromStream(port);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Loads into this object, replacing its own picture, and returns a separate copy. The result is
// null if no bitmap could be made, and 0 x 0 if the text did not decode.
countedbitmap TTextPicture::tobitmap(const std::string& text) {
    countedbitmap result = newbitmap24(1, 1);
    if (!result) return result;
    result->setsize(0, 0);
    if (loadfromtext(text) && decoded_ && sizebitmap24(result.get(), std::max(1, width()), std::max(1, height())))
        copybitmap24(result.get(), bitmap_.get());
    return result;
}

} // namespace tolvex
