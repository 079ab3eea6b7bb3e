#include "imaging/formats/bitmapenhanced.h"

namespace tolvex {

void resetaniminfo(tanimationinformation& info) {
    info = tanimationinformation{};
}

tbitmapenhanced::tbitmapenhanced() : plat::bitmap(0, 0, plat::pixelformat::pf24bit) {
    resetaniminfo(info);
}

tbitmapenhanced::tbitmapenhanced(int width, int height) : plat::bitmap(width, height, plat::pixelformat::pf24bit) {
    resetaniminfo(info);
}

tbitmapenhanced::~tbitmapenhanced() = default;

} // namespace tolvex
