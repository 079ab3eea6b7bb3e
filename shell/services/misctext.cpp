// Text measures of the shell service.
#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/native/counted.h"
#include "platform/gfx/canvas.h"
#include "core/services/shellservices.h"
#include "platform/gfx/font.h"

namespace tolvex {

int tmisc::textwidth(const std::string& fontname, int height, uint8_t style, const std::string& text) {
    if (text.empty()) return 0;
    try {
        plat::font f;
        if (!fontname.empty()) f.name = fontname;
        // The height is passed as a negative size and is at least 1, so the size is never 0. An
        // empty font name leaves the default name of plat::font in place.
        f.size = -std::max(height, 1);
        f.style = style;
        const auto face = plat::openfont(f);
        return face ? face->textwidth(text) : 0;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int tmisc::textwidth(const tfont* font, const std::string& text) {
    if (font == nullptr || text.empty()) return 0;
    try {
        // The bitmap is shared by all calls and made again if it is empty. One pixel is enough,
        // since the canvas only measures and draws nothing.
        if (measurebitmap.width() < 1) measurebitmap = plat::bitmap(1, 1);
        plat::canvas c(measurebitmap);
        c.font.name = font->name;
        c.font.size = font->size;
        c.font.style = (font->bold ? plat::fsbold : 0) | (font->italic ? plat::fsitalic : 0) |
                       (font->underline ? plat::fsunderline : 0);
        // Gives 0 for a missing font, an empty text or a failure alike.
        return c.textwidth(text);
    } catch (...) {
        swallowed();
        return 0;
    }
}

} // namespace tolvex
