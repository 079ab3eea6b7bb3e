// The start-up splash window: its picture, the information lines over it and the reveal that
// grows the window downward and then slides the lines in from the right.
#include "core/containers/tnamevalue.h"
#include "core/diag/swallowed.h"
#include "core/general/general.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "imaging/effects/gradients.h"
#include "imaging/effects/layeredtext.h"
#include "imaging/loading/imageload.h"
#include "platform/app/app.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"
#include "toolkit/forms/virtualform.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Stands for "no colour given" in setfont. It lies above 0xFFFFFF, so no plain 24-bit colour
// equals it.
constexpr uint32_t nocolor = 0x1FFFFFFF;
// The texts the splash shows about the program and its maker.
constexpr char versionlabel[] = "Version";
constexpr char creatorline[] = "Made by Orvel Vavuzeruvuz";
constexpr char portaladdress[] = "https://www.tolvex.invalid/";

// The splash window as the placing helpers see it.
struct windowplacer : tplaceable {
    // Borrowed, not owned. It has to be set before the placer is used, as neither method checks
    // it.
    plat::win::window* w = nullptr;
    trect bounds() const override {
        const plat::rect r = w->bounds();
        return {r.left, r.top, r.right, r.bottom};
    }
    void setbounds(const trect& r) override { w->setbounds({r.left, r.top, r.right, r.bottom}); }
};

} // namespace

tsplash::tsplash() {
    hintlines = hinttext("Program About Window") + "\r\n" + hinttext("Press \"Esc\" key to close Window") + "\r\n" +
                hinttext("Click to visit Orvel Vavuzeruvuz' Portal - ") + portaladdress;
    // A picture of 1 by 1 means that none has been loaded: showsplash makes the default one when
    // either side is under 3 pixels.
    picture.setsize(1, 1);
}

tsplash::~tsplash() {
    // An exception that left a destructor would end the program, so it is stopped here.
    try {
        if (window_) window_->hide();
        window_.reset();
    } catch (...) {
        swallowed();
    }
}

// A waiter takes the place of real time in the reveal, in the pause after a click and in
// hidelater. Passing an empty function brings the real waits back.
void tsplash::setwaiter(std::function<void(int)> waiter) {
    waiter_ = std::move(waiter);
}

void tsplash::wait(int milliseconds) {
    if (waiter_)
        waiter_(milliseconds);
    else
        pumpwait(milliseconds);
}

bool tsplash::loadpicture(const std::string& data, std::string& error) {
    error = "Unexpected error";
    try {
        if (data.empty()) return false;
        plat::bitmap loaded;
        // A copy is decoded, because data is needed unchanged below when it turns out to be no
        // picture and is tried as an archive.
        std::string work = data;
        if (loadimage(&loaded, work, error)) {
            setpicture(&loaded);
            return true;
        }
        tnamevalue archive;
        if (!archive.load(3, data, error)) return false;
        // The order is the preference: with both "*a.bmp" and "*a.jpg" present, the bitmap is
        // used. An entry that does not decode lets the search go on to the next extension.
        for (const char* extension : {"bmp", "jpg", "jpgt", "omi", "tep"}) {
            const int index = archive.findmask(std::string("*a.") + extension, "");
            if (index < 0) continue;
            std::string entry = archive.data(archive.nameat(index));
            if (loadimage(&loaded, entry, error)) {
                setpicture(&loaded);
                return true;
            }
        }
        // Reached when the archive opened but gave no usable picture; it replaces whatever the
        // last decoding attempt reported.
        error = "Unknown format";
    } catch (...) {
        swallowed();
    }
    return false;
}

void tsplash::setpicture(const plat::bitmap* source) {
    try {
        if (source != nullptr && !source->empty()) {
            picture = *source;
            picture.setformat(plat::pixelformat::pf24bit);
        } else {
            // With no source the picture becomes a plain white area, which is large enough that
            // showsplash will not put the default picture in its place.
            picture = plat::bitmap(400, 350);
            picture.clear(plat::rgb(255, 255, 255));
        }
        paint();
    } catch (...) {
        swallowed();
    }
}

void tsplash::setfont(const std::string& name, uint32_t accent, uint32_t textcolor, int size, uint8_t style, int left,
                      int bottom) {
    try {
        // An empty name, nocolor or a size below 1 keeps the present setting. Style, left and
        // bottom have no such value and are always taken over, so a caller has to pass them each
        // time.
        if (!name.empty()) fontname = name;
        if (accent != nocolor) accentcolor = accent;
        if (textcolor != nocolor) fontcolor = textcolor;
        if (size >= 1) fontsize = size;
        fontstyle = style;
        textleft = left;
        textbottom = bottom;
        backgroundcolor = nocolor;
        paint();
    } catch (...) {
        swallowed();
    }
}

void tsplash::makedefaultpicture() {
    try {
        plat::bitmap made(450, 250);
        std::string error;
        paintcolorgradient(&made, accentcolor, 40, 15, false, error);
        plat::font font;
        font.name = "arial";
        font.color = fontcolor;
        plat::canvas measure(made);
        int width = 0, height = 0;
        // The largest size from 72 points down by 2 at which the title stays under 80 % of the
        // width and 60 % of the height; never below 12.
        for (font.size = 72;; font.size -= 2) {
            measure.font = font;
            width = measure.textwidth(title);
            height = measure.textheight(title);
            // For the 450 by 250 picture the limits are 360 and 150 pixels. Size 12 ends the loop
            // whether the title fits or not, so a very long title cannot keep it running.
            if (font.size <= 12 || (width < made.width() * 8 / 10 && height < made.height() * 6 / 10)) break;
        }
        titlesize = font.size;
        drawtext3d(&made, title, fontcolor, accentcolor, 3, (made.width() - width) / 2, (made.height() - height) / 2,
                   font);
        plat::canvas frame(made);
        // The clear brush leaves the inside of the rectangle alone, so only the border is drawn
        // over the finished picture.
        frame.brush.style = plat::brushstyle::clear;
        frame.pen.color = mixcolor(accentcolor, plat::rgb(0, 0, 0), 70);
        frame.pen.width = 1;
        frame.rectangle(0, 0, made.width(), made.height());
        // The picture is replaced only once the new one is complete; an exception before this
        // keeps the old one.
        picture = std::move(made);
    } catch (...) {
        swallowed();
    }
}

std::vector<std::string> tsplash::infolines() const {
    // Paint works upward from the bottom, so the first line here ends up lowest.
    return {std::string(versionlabel) + ": " + version, creatorline};
}

void tsplash::paint() {
    try {
        // Setters may call paint at any time: until showsplash has made the window it does
        // nothing.
        if (!window_ || picture.empty()) return;
        // The reveal is a percentage of the picture's height: at 40, a picture 350 pixels high
        // shows its top 140.
        const int visible =
            reveal >= 100 ? picture.height() : static_cast<int>(std::nearbyint(picture.height() * reveal / 100.0));
        if (resizepending != 0) {
            // The request holds for one paint. Later paints keep the window's top left corner, so
            // a window that has been moved stays where it is.
            resizepending = 0;
            windowplacer placer;
            placer.w = window_.get();
            centerwindow(&placer, picture.width(), visible, false);
        } else {
            const plat::rect r = window_->bounds();
            window_->setbounds({r.left, r.top, r.left + picture.width(), r.top + visible});
        }
        plat::bitmap& buffer = window_->buffer();
        plat::canvas canvas(buffer);
        canvas.draw(0, 0, picture);
        canvas.font.name = fontname;
        canvas.font.size = fontsize;
        canvas.font.style = fontstyle;
        canvas.font.color = fontcolor;
        canvas.brush.style = plat::brushstyle::clear;
        // From the full picture's height: during the reveal the lines lie below what shows.
        const int x = textslide * picture.width() / 100 + textleft;
        int y = picture.height() - textbottom;
        for (const std::string& line : infolines()) {
            const std::string text = " " + line + " ";
            // Each line moves y up by its own height before it is drawn, which makes textbottom
            // the space below the lowest line.
            y -= canvas.textheight(text);
            canvas.textout(x, y, text);
        }
        window_->presentall();
    } catch (...) {
        swallowed();
    }
}

void tsplash::showsplash() {
    try {
        // Armed before the window is shown, so that the activation that follows plays the reveal.
        // The start values below hide the picture and put the lines at the right edge.
        revealpending = 1;
        if (picture.width() < 3 || picture.height() <= 2) makedefaultpicture();
        reveal = 0;
        textslide = 100;
        resizepending = 1;
        // The window is made once and kept; Esc only hides it, and a later call shows it again.
        if (!window_) {
            plat::win::createparams params;
            params.classname = "TSplash";
            params.title = title;
            params.bounds = {0, 0, 1, 1};
            window_ = plat::win::createwindow(params);
            if (!window_) return;
            window_->setcursor(plat::win::cursorshape::hand);
            // The handler holds a plain pointer to this object, so the window must not outlive it;
            // the destructor releases the window for that reason too.
            window_->sethandler([this](plat::win::window&, const plat::win::event& e) {
                switch (e.kind) {
                case plat::win::eventkind::activate:
                    activated();
                    break;
                case plat::win::eventkind::mouseup:
                    if (e.button == plat::win::mousebutton::left) clicked();
                    break;
                case plat::win::eventkind::mousemove:
                    if (tvirtualform* main = firstmainform(); main != nullptr && !hintlines.empty())
                        main->sethelptext(hintlines);
                    break;
                case plat::win::eventkind::keydown:
                    if (e.key == 27) window_->hide();
                    break;
                case plat::win::eventkind::paint:
                    paint();
                    break;
                default:
                    break;
                }
            });
        }
        paint();
        // The first paint has used up the request, so it is made again for the second one to
        // centre the window as well.
        resizepending = 1;
        paint();
        window_->show();
    } catch (...) {
        swallowed();
    }
}

void tsplash::activated() {
    try {
        if (revealenabled != 0 && revealpending != 0) {
            // Cleared before the first wait, so that another activation during the reveal does not
            // start it a second time.
            revealpending = 0;
            // The height grows in six steps from 0 to 100 percent, each centred anew.
            for (int i = 0; i <= 5; ++i) {
                reveal = i * 20;
                resizepending = 1;
                paint();
                wait(15);
            }
            // On a picture 400 pixels wide the lines start 400 pixels to the right of textleft,
            // then stand at 320, 240 and so on down to 0. Both loops together ask for 240
            // milliseconds of waiting.
            for (int n = 5; n >= 0; --n) {
                textslide = n * 20;
                paint();
                wait(25);
            }
        } else {
            // Without a pending reveal the window goes straight to its final state.
            reveal = 100;
            textslide = 0;
            resizepending = 1;
            paint();
        }
    } catch (...) {
        swallowed();
    }
}

void tsplash::clicked() {
    try {
        if (window_) window_->setcursor(plat::win::cursorshape::busy);
        plat::app::processmessages();
        if (tmisc* misc = getmisc()) misc->runinstance("/view", portaladdress);
        wait(100);
        // Messages were handled since the first check, so the window is checked again before its
        // cursor is put back.
        if (window_) window_->setcursor(plat::win::cursorshape::hand);
    } catch (...) {
        swallowed();
    }
}

bool tsplash::shown() const {
    return window_ && window_->visible();
}

void tsplash::hidelater() {
    try {
        if (!shown()) return;
        // The real wait here is a plain sleep that holds up the calling thread for the second,
        // unlike the pumpwait used by wait.
        if (waiter_)
            waiter_(1000);
        else
            plat::sys::sleepms(1000);
        window_->hide();
    } catch (...) {
        swallowed();
    }
}

void tpg::showsplash() {
    try {
        // The appearance loader applies slot 99 only after the start-up sequence: read as the
        // user left it, so that turning the splash off holds at the next start.
        if (auto* storage = dynamic_cast<tvirtualstorage*>(storageslot))
            splashatstart = storage->getbool(99) ? 1 : 0;
        if (splashatstart == 0 || splashshown != 0) return;
        // Set before the splash is asked for, so later calls return early even when no window
        // could be made.
        splashshown = 1;
        if (tsplash* splash = getsplash()) splash->showsplash();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
