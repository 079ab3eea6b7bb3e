/*
 * Builds a 24-bit bitmap with default picture information and keeps the live-object count in step
 * from construction to destruction.
 */
#include "imaging/formats/bitmapenhanced.h"

#include "core/services/counters.h"
#include "imaging/formats/virtualmoviebasic.h"

namespace tolvex {

void resetaniminfo(tanimationinformation& info) {
    info = tanimationinformation{};
}

tbitmapenhanced::tbitmapenhanced() : tbitmapenhanced(0, 0) {}

tbitmapenhanced::tbitmapenhanced(int width, int height) : plat::bitmap(width, height, plat::pixelformat::pf24bit) {
    resetaniminfo(info);
    countobjectkind(okbitmapenhanced, countup);
}

tbitmapenhanced::~tbitmapenhanced() {
    // Destroys the movie before this object is counted out.
    movie.reset();
    countobjectkind(okbitmapenhanced, countdown);
}

} // namespace tolvex
