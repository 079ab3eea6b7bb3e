#include "imaging/services/tccs.h"

#include "platform/gfx/region.h"

namespace tolvex {

void tccs::create() {
    checkroundregions();
}

void tccs::checkroundregions() {
    roundnarrower = roundlower = false;
    try {
        const plat::rect corners{1, 1, 10, 10};
        const plat::rect round = plat::region::fromroundrect(corners, 10, 13).bounds();
        const plat::rect plain = plat::region::fromrect(corners).bounds();
        roundnarrower = round.width() < plain.width();
        roundlower = round.height() < plain.height();
    } catch (...) {
        roundnarrower = roundlower = false;
    }
}

const uint8_t* blendtable() {
    tccs* imaging = getimaging();
    return imaging ? imaging->blendtable() : nullptr;
}

} // namespace tolvex
