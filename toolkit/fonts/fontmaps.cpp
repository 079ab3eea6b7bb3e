#include "toolkit/fonts/fontmaps.h"

namespace tolvex {

tfontmap* uifontmap = nullptr;
tfontmap* titlefontmap = nullptr;

void createfontmaps() {}

void freefontmaps() {
    uifontmap = nullptr;
    titlefontmap = nullptr;
}

} // namespace tolvex
