/*
 * Holds the two global font maps and links each to its colour set. createfontmaps makes only the
 * ones that are missing; freefontmaps unlinks the colour sets first, so they keep no pointer to a
 * freed map.
 */
#include "toolkit/fonts/fontmaps.h"

#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

tfontmap* uifontmap = nullptr;
tfontmap* titlefontmap = nullptr;

void createfontmaps() {
    try {
        if (uifontmap == nullptr) uifontmap = new tfontmap();
        if (titlefontmap == nullptr) titlefontmap = new tfontmap();
    } catch (...) {
        swallowed();
    }
    standardcolors.fontmap = uifontmap;
    titlecolors.fontmap = titlefontmap;
}

void freefontmaps() {
    standardcolors.fontmap = nullptr;
    titlecolors.fontmap = nullptr;
    freeobj(uifontmap);
    freeobj(titlefontmap);
}

int numberwidth(bool title, int64_t number) {
    const tfontmap* map = title ? titlefontmap : uifontmap;
    if (map == nullptr) return 0;
    int digits = 1;
    // Negated as unsigned, since the lowest int64_t has no positive counterpart. -120 has 3 digits
    // and gives 5 widths.
    for (uint64_t n = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number); n >= 10; n /= 10)
        ++digits;
    return map->widths[static_cast<unsigned char>('9')] * (digits + 2);
}

} // namespace tolvex
