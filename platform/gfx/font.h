// Fonts: FreeType glyphs found through fontconfig with the program's own configuration, which
// maps the family names the system uses ("Arial", "Times New Roman", ...) onto installed fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/text/charset.h"

namespace plat {

enum fontstyle : uint8_t { fsbold = 1, fsitalic = 2, fsunderline = 4, fsstrikeout = 8 };

// What a canvas draws text with. Size is in points at 96 dots per inch; a negative size is the
// pixel height of the character cell.
struct font {
    std::string name = "Arial";
    int size = 8;
    uint8_t style = 0; // fontstyle bits
    plat::color color = 0;
    bool monochrome = false; // plain on/off pixels instead of grey edges
    bool operator==(const font&) const = default;
};

// One rendered glyph: an 8-bit coverage map placed relative to the pen on the baseline.
struct glyph {
    int advance = 0;       // pixels the pen moves on
    int left = 0, top = 0; // offset of the coverage map: right of and above the pen
    int width = 0, height = 0;
    std::vector<uint8_t> coverage; // width x height, 0 = untouched, 255 = full colour
};

// A font face at one pixel size with its glyph cache. Glyph references stay valid as long as
// the face lives.
class fontface {
public:
    ~fontface();
    fontface(const fontface&) = delete;
    fontface& operator=(const fontface&) = delete;

    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; } // the character cell
    int underlinepos() const { return underline_; }   // below the baseline
    int strikeoutpos() const { return strikeout_; }   // above the baseline
    int linethickness() const { return thickness_; }
    const std::string& family() const { return family_; }
    const std::string& file() const { return file_; }

    // The glyph of a code point; control characters are empty glyphs without advance.
    const glyph& glyphfor(char32_t cp);
    // Sum of the advances of the text's characters.
    int textwidth(std::string_view text);

private:
    friend std::shared_ptr<fontface> openfont(const font& f);
    fontface() = default;
    struct ftstate;
    std::unique_ptr<ftstate> ft_;
    int ascent_ = 0, descent_ = 0, underline_ = 1, strikeout_ = 1, thickness_ = 1;
    bool synthbold_ = false, synthitalic_ = false, mono_ = false;
    std::string family_, file_;
    glyph low_[256];
    bool lowdone_[256] = {};
    std::unordered_map<char32_t, glyph> high_;
};

// The face for a font description, from the cache of faces by family, style and size. Never
// null while any font is installed; an unknown family gets the fallback family.
std::shared_ptr<fontface> openfont(const font& f);

// The installed family a name resolves to through the program's configuration.
std::string resolvefamily(const std::string& name);
// The families of the installed scalable fonts, sorted, each once.
std::vector<std::string> fontfamilies();



} // namespace plat
