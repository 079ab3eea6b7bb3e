// Dial window tests on the headless back end: a disc face as payload bytes, a script that
// draws three one-pixel hands in three colours, and a fixture that declares the clock's
// appearance slots and opens a shown, reloaded dial over one face.
#pragma once

#include "clock/clockfixture.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/bitmap.h"
#include "platform/win/headless.h"
#include "toolkit/forms/formclass.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tolvex {

constexpr plat::color white = 0xFFFFFF, black = 0;
constexpr plat::color red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;

// Red at hour (length 50 %), green at minute (70 %), blue at second (90 %), one pixel wide.
inline std::string handline(const char* colour, int length) {
    return std::string("pencolor ") + colour + "\r\npenwidth 1\r\naxispoint\r\ntolast\r\nsetlen " +
           std::to_string(length) + "\r\ncalcpoint\r\ntonext\r\ndrawline\r\nstop\r\n";
}
inline const std::string threehands = "pull $handmode\r\nif 1\r\nifgo hour\r\npull $handmode\r\nif 2\r\nifgo minute\r\n"
                                      "pull $handmode\r\nif 3\r\nifgo second\r\nstop\r\nlabel hour\r\n" +
                                      handline("#ff0000", 50) + "label minute\r\n" + handline("#00ff00", 70) +
                                      "label second\r\n" + handline("#0000ff", 90);

// A square face: the outside colour, a disc of the dial colour (radius side * 9 / 20) centred.
inline std::string facedata(int side, plat::color outside, plat::color dial,
                            std::function<void(plat::bitmap&)> extra = nullptr) {
    plat::bitmap b(side, side);
    const int c = side / 2, r = side * 9 / 20;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.setpixel(x, y, (x - c) * (x - c) + (y - c) * (y - c) <= r * r ? dial : outside);
    if (extra) extra(b);
    std::string bmp, error;
    EXPECT_TRUE(bitmapdata(&b, bmp, error)) << error;
    return "C!0" + bmp;
}

class dialfixture : public clockfixture {
protected:
    void SetUp() override {
        clockfixture::SetUp();
        registervirtualformclass();
        plat::win::headless::setscreensize(1024, 768);
        plat::bitmap desk;
        desk.reset(1024, 768, black);
        plat::win::headless::setscreencontent(desk);
        for (int slot : {501, 502, 506, 507, 508, 509, 527, 528})
            store->define(slot, tvirtualstorage::typeint, "0", "");
        for (int slot : {503, 504, 505, 513, 519, 520, 524, 525, 529})
            store->define(slot, tvirtualstorage::typeflag, "0", "");
        store->setint(501, 100);
        store->setint(506, 0xFF6E00);
        store->setint(507, int(white));
        store->setint(508, int(white));
        store->setint(509, 0xFF6E00);
        store->setint(528, 50);
        store->setbool(504, true);
    }

    // A shown dial over one face, reloaded, with the hands at 3, 12 and 9 o'clock.
    void open(const std::string& face, const std::string& script = threehands) {
        std::vector<std::pair<std::string, std::string>> items = {{"Ftest.img", face}, {"Tplain.txt", "0100: s\r\n"}};
        if (!script.empty()) items.push_back({"Htest.txt", script});
        makedial(items);
        dial->dataloaded = true;
        dial->setbounds({100, 100, 140, 140});
        ASSERT_TRUE(dial->createhandle());
        dial->show();
        dial->reload();
        dial->hourangle = 0;
        dial->minuteangle = 90;
        dial->secondangle = 180;
    }
    plat::color at(int x, int y) const { return getpixel24(dial->painted, x, y); }
};

} // namespace tolvex
