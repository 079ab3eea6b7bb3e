// A font map: a font with the measured pixel width and height of each of its 256 characters,
// so that controls add table entries instead of asking the font system for every text.
// Texts are measured per byte: a byte above 127 counts as its Windows-1252 character, and a
// UTF-8 text measures as its bytes.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/font.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tfontmap : public tobjectex {
public:
    // A map over the default font, measured at once.
    tfontmap();
    ~tfontmap() override;

    // The map's font; its owner changes it and then calls remeasure.
    plat::font font;

    // The font as last measured, and how often it was measured.
    std::string measuredname;
    int measuredheight = 0;
    uint8_t measuredstyle = 0;
    int32_t measurements = 0;

    uint16_t widths[256] = {};
    uint16_t heights[256] = {};
    const uint16_t* widthtable = widths;
    const uint16_t* heighttable = heights;
    // Each at least 1 once measured; the means are running means (see remeasure).
    uint16_t minwidth = 1, minheight = 1, maxwidth = 1, maxheight = 1, meanwidth = 0, meanheight = 0;
    // The height of a text row in this font: its largest character height.
    uint16_t rowheight() const { return maxheight; }

    // The font's name (ASCII case ignored), size or style differs from the measured one; a
    // change of colour alone does not count.
    bool haschanged() const;
    // Measures again when the font changed; true when it measured. A failed measurement keeps
    // the previous tables.
    bool remeasure();

    int textwidth(const std::string& text) const;
    int charswidth(std::string text) const { return textwidth(text); }
    // The characters at 1-based positions first..last, first clamped into 1..length, then last
    // into first..length; 0 for an empty text.
    int rangewidth(const std::string& text, int first, int last) const;
    // Like rangewidth, leaving out every occurrence of skipped (0 skips nothing); 0 without a map.
    static int captionwidth(const tfontmap* map, const std::string& text, char skipped, int first, int last);

private:
    void measure();
};

} // namespace tolvex
