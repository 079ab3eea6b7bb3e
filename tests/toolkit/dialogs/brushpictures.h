// What the text-brush tests compare with: the default brush's file text, the preview as it
// must look for a target, drawn here pixel by pixel, and a comparison that names the first
// pixel that differs.
#pragma once

#include "imaging/geometry/fields.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex::testing {

// The file text of the default brush.
inline const std::string defaultbrushtext =
    "font: Arial\r\nsize: 20\r\ndepth: 20\r\nangle: 90\r\nmag: 1\r\nrotate: 0\r\n"
    "bold: 0\r\nitalic: 0\r\nunderline: 0\r\nstrikeout: 0\r\ncenter: 0\r\nmirror: 0\r\n"
    "flip: 0\r\ninvert: 0\r\nsmooth: 1\r\nswapcolors: 0\r\n"
    "forecolor: #FFFFFF\r\nbackcolor: #000000\r\ntext: \r\n";

// White with grey lines every 2 pixels, the target centred on it without its top-left colour.
inline plat::bitmap expectedpreview(const plat::bitmap& target, int width, int height) {
    plat::bitmap expected(width, height);
    expected.clear(0xFFFFFF);
    std::string error;
    drawgrid(&expected, 2, 0x808080, 0x808080, false, error);
    const plat::color key = target.pixel(0, 0);
    const int left = (width - target.width()) / 2, top = (height - target.height()) / 2;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            if (target.pixel(x, y) != key) expected.setpixel(left + x, top + y, target.pixel(x, y));
    return expected;
}

// The part of a bitmap at (left, top) of the given size.
inline plat::bitmap cutout(const plat::bitmap& b, int left, int top, int width, int height) {
    plat::bitmap part(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            part.setpixel(x, y, b.pixel(left + x, top + y));
    return part;
}

inline ::testing::AssertionResult samepixels(const plat::bitmap& actual, const plat::bitmap& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return ::testing::AssertionFailure() << actual.width() << " x " << actual.height() << " instead of "
                                             << expected.width() << " x " << expected.height();
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                                     << actual.pixel(x, y) << " instead of " << expected.pixel(x, y);
    return ::testing::AssertionSuccess();
}

} // namespace tolvex::testing
