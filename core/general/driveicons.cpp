/*
 * Draws six small drive pictures in code, stores them as text and answers which one suits a path.
 * The first driveicon call runs drawicon for all six kinds, and writetep turns the bitmaps into
 * strings kept for the life of the process; later calls only hand out references. driveinfo
 * reduces a path to a letter, asks the platform for that drive's kind and fetches the picture
 * through driveicon.
 */
#include "core/general/driveicons.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "imaging/formats/tepwriter.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/drives.h"

#include <array>
#include <mutex>

namespace tolvex {

namespace {

constexpr plat::color ink = plat::rgb(64, 64, 64);
constexpr plat::color body = plat::rgb(192, 192, 192);
constexpr plat::color light = plat::rgb(240, 240, 240);
constexpr plat::color lamp = plat::rgb(0, 170, 0);

// A drive's box with its lamp: the shape every fixed drive shares.
void drawbox(plat::canvas& c, int top, int bottom) {
    c.pen.color = ink;
    c.brush.color = body;
    c.rectangle(1, top, 19, bottom);
    c.pen.color = light;
    c.moveto(2, top + 1);
    c.lineto(18, top + 1);
    c.setpixel(15, bottom - 3, lamp);
    c.setpixel(16, bottom - 3, lamp);
}

plat::bitmap drawicon(drivepicture kind) {
    plat::bitmap b(20, 20);
    b.clear(plat::rgb(255, 255, 255));
    plat::canvas c(b);
    switch (kind) {
    case drivepicture::floppy:
        c.pen.color = ink;
        c.brush.color = plat::rgb(40, 60, 120);
        c.rectangle(3, 2, 17, 18);
        c.brush.color = body;
        c.rectangle(6, 2, 14, 8);
        c.brush.color = light;
        c.rectangle(5, 11, 15, 18);
        break;
    case drivepicture::removable:
        drawbox(c, 7, 15);
        c.pen.color = ink;
        c.moveto(4, 11);
        c.lineto(12, 11);
        break;
    case drivepicture::local:
        drawbox(c, 6, 16);
        break;
    case drivepicture::network:
        drawbox(c, 3, 12);
        c.pen.color = ink;
        c.moveto(10, 12);
        c.lineto(10, 17);
        c.moveto(3, 17);
        c.lineto(18, 17);
        break;
    case drivepicture::cddvd:
        c.pen.color = ink;
        c.brush.color = plat::rgb(200, 210, 230);
        c.ellipse(2, 2, 18, 18);
        c.brush.color = plat::rgb(255, 255, 255);
        c.ellipse(8, 8, 12, 12);
        break;
    case drivepicture::ram:
        c.pen.color = ink;
        c.brush.color = plat::rgb(0, 110, 60);
        c.rectangle(1, 6, 19, 14);
        c.brush.color = plat::rgb(20, 20, 20);
        // Steps of 5 from 3 give left edges 3, 8 and 13, so three chips are drawn; 18 ends the
        // loop.
        for (int x = 3; x < 17; x += 5) c.rectangle(x, 8, x + 3, 12);
        c.pen.color = plat::rgb(200, 170, 40);
        c.moveto(2, 14);
        c.lineto(18, 14);
        break;
    }
    return b;
}

} // namespace

const std::string& driveicon(drivepicture kind) {
    static std::array<std::string, 6> icons;
    static std::once_flag made;
    // Threads that arrive together wait for one of them to fill the array; if drawing throws, the
    // flag stays unset and the next call tries again.
    std::call_once(made, [] {
        for (int k = 0; k < 6; ++k) {
            plat::bitmap b = drawicon(static_cast<drivepicture>(k));
            std::string error;
            // A picture that cannot be written becomes an empty text, not a partial one, and is
            // not tried again.
            if (!writetep(&b, icons[k], error)) icons[k].clear();
        }
    });
    return icons[static_cast<size_t>(kind)];
}

void driveinfo(const std::string& path, std::string& letter, std::string& description, std::string& icon) {
    letter.clear();
    description.clear();
    icon.clear();
    try {
        char d = path.empty() ? 'C' : path[0];
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 32);
        // Anything but a letter falls back to C, so a path such as \\server\share is described as
        // drive C.
        if (d < 'A' || d > 'Z') d = 'C';
        letter = std::string(1, d);
        description = drivedescription(letter + ":\\");
        drivepicture kind = drivepicture::local;
        plat::sys::driveinfo info;
        // The picture stays the local one unless the platform reports a removable drive; a failed
        // lookup keeps it too.
        if (plat::sys::getdrive(d, info) && info.kind == plat::sys::drivekind::removable)
            kind = d == 'A' || d == 'B' ? drivepicture::floppy : drivepicture::removable;
        icon = driveicon(kind);
    } catch (...) {
        swallowed();
        icon.clear();
    }
}

} // namespace tolvex
