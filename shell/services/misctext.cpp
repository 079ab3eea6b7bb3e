// Text measures of the shell service.
#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"
#include "platform/gfx/font.h"

namespace tolvex {

int tmisc::textwidth(const std::string& fontname, int height, uint8_t style, const std::string& text) {
    if (text.empty()) return 0;
    try {
        plat::font f;
        if (!fontname.empty()) f.name = fontname;
        f.size = -std::max(height, 1);
        f.style = style;
        const auto face = plat::openfont(f);
        return face ? face->textwidth(text) : 0;
    } catch (...) {
        swallowed();
        return 0;
    }
}

} // namespace tolvex
