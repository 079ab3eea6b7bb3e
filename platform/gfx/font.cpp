/*
 * Turns font descriptions into shared faces and characters into coverage maps. openfont has
 * fontconfig pick a file, opens it with FreeType and works out the pixel metrics; glyphfor then
 * renders each character on first use and keeps it in the face. One engine for the whole process
 * holds the library handles and both caches. Its mutex is not recursive, so code that already
 * holds it must not call openfont, glyphfor or textwidth.
 */
#include "platform/gfx/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace plat {

namespace {

constexpr const char* fallbackfamily = "Liberation Sans";
constexpr int maxppem = 1000;
// A threshold for eviction, not a hard limit: faces still in use stay, so the cache can grow past
// it.
constexpr size_t maxcachedfaces = 64;

// 0xA0, the no-break space, is the first code past the second control range and counts as
// printable.
bool iscontrol(char32_t cp) {
    return cp < 32 || (cp >= 0x7F && cp < 0xA0);
}

// Where our configuration lives: beside the executable when installed, else in the source tree.
std::string configpath() {
    char buf[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<size_t>(n));
        const auto slash = exe.rfind('/');
        if (slash != std::string::npos) {
            std::string beside = exe.substr(0, slash + 1) + "fonts.conf";
            if (access(beside.c_str(), R_OK) == 0) return beside;
        }
    }
#ifdef TOLVEX_SOURCE_DIR
    std::string source = std::string(TOLVEX_SOURCE_DIR) + "/platform/gfx/fonts.conf";
    if (access(source.c_str(), R_OK) == 0) return source;
#endif
    // An empty path makes the engine scan the system font directory instead.
    return {};
}

struct match {
    std::string file, family;
    int index = 0;
    bool bold = false, italic = false; // what the file itself provides
};

struct engine {
    std::mutex lock;
    FT_Library lib = nullptr;
    FcConfig* config = nullptr;
    // Keyed by the name asked for, bold and italic. Failed searches are kept too, so they are not
    // repeated.
    std::map<std::tuple<std::string, bool, bool>, match> matches;
    // Keyed by file, index, size, bold, italic and monochrome, so two names that resolve to one
    // file share a face. Colour, underline and strikeout are left out because a face does not
    // depend on them.
    std::map<std::tuple<std::string, int, int, bool, bool, bool>, std::shared_ptr<fontface>> faces;

    engine() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        config = FcConfigCreate();
        if (!config) return;
        const std::string path = configpath();
        if (path.empty() || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue))
            FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>("/usr/share/fonts"));
        // Collects the fonts from the directories set up above, so it has to come after them.
        FcConfigBuildFonts(config);
    }

    // Caller holds the lock.
    match find(const std::string& name, bool bold, bool italic) {
        const auto key = std::make_tuple(name, bold, italic);
        if (auto it = matches.find(key); it != matches.end()) return it->second;
        match m = lookup(name, bold, italic);
        if (m.file.empty() && name != fallbackfamily) m = lookup(fallbackfamily, bold, italic);
        matches.emplace(key, m);
        return m;
    }

    match lookup(const std::string& name, bool bold, bool italic) {
        match m;
        if (!config) return m;
        FcPattern* pat = FcPatternCreate();
        if (!pat) return m;
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Applies the configuration's family mappings, then fills in defaults; FcFontMatch expects
        // both to have been done.
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config, pat, &result);
        FcPatternDestroy(pat);
        if (!found) return m;
        FcChar8* s = nullptr;
        // The strings belong to the found pattern, so they are copied before it is destroyed.
        if (FcPatternGetString(found, FC_FILE, 0, &s) == FcResultMatch) m.file = reinterpret_cast<char*>(s);
        if (FcPatternGetString(found, FC_FAMILY, 0, &s) == FcResultMatch) m.family = reinterpret_cast<char*>(s);
        int v = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &v) == FcResultMatch) m.index = v;
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &v) == FcResultMatch) m.bold = v >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(found, FC_SLANT, 0, &v) == FcResultMatch) m.italic = v != FC_SLANT_ROMAN;
        FcPatternDestroy(found);
        return m;
    }
};

// Kept to the end of the process: faces that canvases still hold close against it.
engine& theengine() {
    static engine* e = new engine;
    return *e;
}

int roundunits(long value, int ppem, int upem) {
    return static_cast<int>(std::lround(static_cast<double>(value) * ppem / upem));
}

// Rounds up so that a partly covered pixel row counts. The small subtraction keeps a whole result
// with a tiny floating-point excess from gaining a pixel.
int ceilunits(long value, int ppem, int upem) {
    return static_cast<int>(std::ceil(static_cast<double>(value) * ppem / upem - 1e-6));
}

} // namespace

// Closes the FreeType face on destruction, which also covers openfont's early returns after a
// successful open.
struct fontface::ftstate {
    FT_Face face = nullptr;
    ~ftstate() {
        if (face) FT_Done_Face(face);
    }
};

// Defined here because destroying the unique_ptr needs the complete ftstate.
fontface::~fontface() = default;

std::shared_ptr<fontface> openfont(const font& f) {
    engine& e = theengine();
    std::lock_guard<std::mutex> hold(e.lock);
    if (!e.lib) return nullptr;
    const bool bold = f.style & fsbold, italic = f.style & fsitalic;
    const match m = e.find(f.name, bold, italic);
    if (m.file.empty()) return nullptr;
    // Replaced before the key is built, so sizes 0 and 8 share one face.
    const int size = f.size == 0 ? 8 : f.size;
    const auto key = std::make_tuple(m.file, m.index, size, bold, italic, f.monochrome);
    if (auto it = e.faces.find(key); it != e.faces.end()) return it->second;

    auto st = std::make_unique<fontface::ftstate>();
    if (FT_New_Face(e.lib, m.file.c_str(), m.index, &st->face) != 0) {
        st->face = nullptr;
        return nullptr;
    }
    FT_Face face = st->face;
    const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // FreeType gives the descender as negative below the baseline; here both distances are
    // positive.
    long asc = face->ascender, desc = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    // Without usable metrics, 2048 units per em give 1843 and 409, so the cell-height division
    // below has a positive divisor.
    if (asc + desc <= 0) {
        asc = upem * 9 / 10;
        desc = upem / 5;
    }
    // Points at 96 dpi rounded to whole pixels per em, as the original did; a negative size
    // asks for that cell height.
    long ppem = size > 0 ? (static_cast<long>(size) * 96 + 36) / 72
                         : std::lround(static_cast<double>(-static_cast<long>(size)) * upem / (asc + desc));
    // 8 points arrive here as (768 + 36) / 72 = 11 pixels. Size -16 with a cell of 2288 units in a
    // 2048-unit em gives 14.
    ppem = std::clamp(ppem, 1L, static_cast<long>(maxppem));
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) return nullptr;

    std::shared_ptr<fontface> ff(new fontface());
    const int p = static_cast<int>(ppem);
    // At 11 pixels per em, 1854 and 434 units of 2048 become 10 and 3, a cell 13 pixels high.
    ff->ascent_ = ceilunits(asc, p, upem);
    ff->descent_ = ceilunits(desc, p, upem);
    ff->thickness_ = std::max(1, post ? roundunits(post->underlineThickness, p, upem) : p / 14);
    // The font's position is negative below the baseline, hence the sign change. With descent 3
    // and thickness 1 the offset is held to 1..2; the inner max keeps the upper bound from
    // dropping below the lower, which std::clamp requires.
    ff->underline_ = std::clamp(post ? roundunits(-post->underlinePosition, p, upem) : p / 10, 1,
                                std::max(1, ff->descent_ - ff->thickness_));
    ff->strikeout_ = std::max(1, os2 && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0
                                     ? roundunits(os2->yStrikeoutPosition, p, upem)
                                     : ff->ascent_ / 3);
    // Styles are imitated only when asked for and missing from the file.
    ff->synthbold_ = bold && !m.bold;
    ff->synthitalic_ = italic && !m.italic;
    ff->mono_ = f.monochrome;
    ff->family_ = m.family;
    ff->file_ = m.file;
    ff->ft_ = std::move(st);

    // A use count of 1 means that only the cache holds the face, so no canvas loses one it is
    // using.
    if (e.faces.size() >= maxcachedfaces) {
        for (auto it = e.faces.begin(); it != e.faces.end();)
            it = it->second.use_count() == 1 ? e.faces.erase(it) : std::next(it);
    }
    e.faces.emplace(key, ff);
    return ff;
}

const glyph& fontface::glyphfor(char32_t cp) {
    static const glyph none;
    if (iscontrol(cp)) return none;
    std::lock_guard<std::mutex> hold(theengine().lock);
    glyph* g;
    if (cp < 256) {
        g = &low_[cp];
        if (lowdone_[cp]) return *g;
        // Marked before loading, so a glyph that fails is kept as it stands and not tried again.
        lowdone_[cp] = true;
    } else {
        // References to unordered_map elements survive growth, so glyphs handed out earlier stay
        // valid.
        auto [it, fresh] = high_.try_emplace(cp);
        g = &it->second;
        if (!fresh) return *g;
    }
    FT_Face face = ft_->face;
    const FT_Int32 flags = mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), flags) != 0) return *g;
    FT_GlyphSlot slot = face->glyph;
    // Slanting and emboldening work on the outline, so they precede rendering; emboldening can
    // also widen the advance, which is therefore read afterwards.
    if (synthitalic_) FT_GlyphSlot_Oblique(slot);
    if (synthbold_) FT_GlyphSlot_Embolden(slot);
    // Advances are in 64ths of a pixel: 434 becomes (434 + 32) >> 6 = 7.
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // A glyph that cannot be rendered keeps its advance, so the text after it still moves on.
    if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return *g;
    const FT_Bitmap& bm = slot->bitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->coverage.assign(static_cast<size_t>(g->width) * g->height, 0);
    for (int y = 0; y < g->height; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* dst = g->coverage.data() + static_cast<size_t>(y) * g->width;
        // Eight pixels share a byte, leftmost in the highest bit: x = 10 tests 0x20 in byte 1.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < g->width; ++x)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
            for (int x = 0; x < g->width; ++x)
                dst[x] = static_cast<uint8_t>(src[x] * 255 / levels);
        }
    }
    return *g;
}

// Adds whole-pixel advances without kerning; control characters add nothing.
int fontface::textwidth(std::string_view text) {
    int w = 0;
    forcodepoints(text, [&](char32_t cp) { w += glyphfor(cp).advance; });
    return w;
}

// Looks up the regular style without opening a face; the result is empty if nothing matches.
std::string resolvefamily(const std::string& name) {
    engine& e = theengine();
    std::lock_guard<std::mutex> hold(e.lock);
    return e.find(name, false, false).family;
}

std::vector<std::string> fontfamilies() {
    engine& e = theengine();
    std::lock_guard<std::mutex> hold(e.lock);
    std::vector<std::string> names;
    if (!e.config) return names;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    // The empty pattern matches every font in the configuration, and only the family is requested.
    FcFontSet* set = pat && os ? FcFontList(e.config, pat, os) : nullptr;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* s = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &s) == FcResultMatch)
                names.emplace_back(reinterpret_cast<char*>(s));
        }
        FcFontSetDestroy(set);
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    // unique drops only neighbouring repeats, such as a family's regular and bold files, so
    // sorting comes first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace plat
