// Applying the clock's settings to the dial: colours, the decoded, scaled and tinted face, the
// hands script, the window's size and the flags the renderer and the chimes read.
#include "clock/chime/chiming.h"
#include "clock/dial/tolvexface.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "imaging/effects/gradients.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/copies.h"
#include "imaging/pixels/stretch.h"
#include "platform/gfx/canvas.h"
#include "platform/win/win.h"
#include "toolkit/look/appearance.h"

#include <algorithm>

namespace tolvex {

namespace {

// Settings slots of the clock that the appearance reads.
enum : int {
    slotfaceindex = 500,
    slotsize = 501,
    slotmovement = 502,
    slotsmoothdial = 503,
    slotsecondshown = 504,
    slotsmoothedge = 505,
    // First of four consecutive slots, 506 to 509, which dialcolours reads by adding 0 to 3.
    slotcustom1 = 506,
    slotstyleindex = 511,
    slotcustomon = 513,
    slotsoundchimes = 514,
    slothandsonly = 519,
    slotshowhint = 520,
    slotsmoothhands = 524,
    slotlock = 525,
    slotsmoothdialamount = 527,
    slotsmoothhandsamount = 528,
    slotantique = 529,
};

constexpr color pureblue = 0xFF0000; // red in the low byte
constexpr color purered = 0x0000FF;
constexpr color white = 0xFFFFFF;
// Pure white with red one lower: the gradient never makes the transparent outside colour.
constexpr color nearwhite = 0xFFFFFE;

// Without a storage a flag reads as off, and getnumber below gives 0, so callers need no null test
// of their own.
bool getflag(tvirtualstorage* s, int slot) {
    return s != nullptr && s->getbool(slot);
}

int32_t getnumber(tvirtualstorage* s, int slot) {
    return s != nullptr ? s->getint(slot) : 0;
}

// The amount counts only while its switch is on. It is held to 0..100, so a stored 150 acts as 100
// and a switched-off effect gives 0.
int32_t amountof(tvirtualstorage* s, int onslot, int amountslot) {
    return getflag(s, onslot) ? std::clamp(getnumber(s, amountslot), 0, 100) : 0;
}

// The four dial colours: the look's highlight colours, or the custom ones.
void dialcolours(tvirtualstorage* s, uint32_t colours[4]) {
    if (getflag(s, slotcustomon)) {
        // The mask keeps the three colour bytes and drops whatever the stored integer has in its
        // top byte.
        for (int i = 0; i < 4; ++i)
            colours[i] = static_cast<uint32_t>(getnumber(s, slotcustom1 + i)) & 0xFFFFFF;
        return;
    }
    colours[0] = standardcolors.highlight;
    colours[1] = shiftcolor(colours[0], 80);
    colours[3] = standardcolors.fonthighlight;
    // The inner two colours are shifted from the outer two, so colours[3] has to be set before
    // this line.
    colours[2] = shiftcolor(colours[3], 80);
}

} // namespace

// Fills the array with the four colours followed by twelve settings, so appearancecount has to
// cover sixteen values. A setting added here needs that constant raised too, or the index runs
// past the end. Values are limited the way reload limits them where that is done, so a stored face
// index of -1 and one of 0 count as the same look.
void ttolvexface::appearancevalues(std::array<int64_t, appearancecount>& values) {
    tvirtualstorage* s = getstorage();
    uint32_t colours[4];
    dialcolours(s, colours);
    size_t i = 0;
    for (uint32_t c : colours)
        values[i++] = c;
    for (int64_t v :
         {int64_t{getflag(s, slotsoundchimes)}, int64_t{getnumber(s, slotmovement)},
          int64_t{std::max(getnumber(s, slotfaceindex), 0)}, int64_t{getflag(s, slotsmoothedge)},
          int64_t{amountof(s, slotsmoothdial, slotsmoothdialamount)},
          int64_t{amountof(s, slotsmoothhands, slotsmoothhandsamount)}, int64_t{getflag(s, slotlock)},
          int64_t{getflag(s, slotsecondshown)}, int64_t{getflag(s, slothandsonly)}, int64_t{getflag(s, slotantique)},
          int64_t{getnumber(s, slotsize)}, int64_t{getnumber(s, slotstyleindex)}})
        values[i++] = v;
}

void ttolvexface::appearancesignature(std::string& signature) {
    std::array<int64_t, appearancecount> values;
    appearancevalues(values);
    signature.clear();
    for (int64_t value : values) {
        signature += std::to_string(value);
        // The separator keeps neighbouring numbers apart: 1, 23 and 12, 3 would otherwise give the
        // same text.
        signature += '\x01';
    }
}

// With store false it only asks whether the settings differ from those last applied; with store
// true it also records them as applied. While the program starts, before the data is loaded or
// while the storage is suspended, it answers false and records nothing, so the difference is found
// by a later call.
bool ttolvexface::appearancechanged(bool store) {
    tvirtualstorage* s = getstorage();
    if (programstarting() || !dataloaded || s == nullptr || s->suspended) return false;
    // The tick asks every 50 ms: the values the signature is made of are compared instead of
    // its text, which is equal exactly when they are.
    const bool unmoved = checkedstore == s && checkedcounter == s->changecounter &&
                         checkedhighlight == standardcolors.highlight &&
                         checkedfonthighlight == standardcolors.fonthighlight;
    // The short way out for the frequent question: same storage, same change counter and same
    // highlight colours mean that the values need not be read again.
    if (!store && applied && appliedknown && unmoved) return false;
    std::array<int64_t, appearancecount> values;
    appearancevalues(values);
    const bool changed = !applied || !appliedknown || values != appliedvalues;
    if (store) {
        appliedvalues = values;
        appliedknown = true;
        appearancesignature(appliedsignature);
    }
    // The counter is noted only when the values were stored or found equal. A change not yet
    // applied therefore goes on being reported on each call until reload stores it.
    if (store || !changed) {
        checkedstore = s;
        checkedcounter = s->changecounter;
        checkedhighlight = standardcolors.highlight;
        checkedfonthighlight = standardcolors.fonthighlight;
    }
    return changed;
}

bool ttolvexface::colourschanged() {
    std::string text;
    for (uint32_t c : {colour1, colour2, colour3, colour4}) {
        text += std::to_string(c);
        text += '\x07';
    }
    return settextifchanged(text, coloursignature);
}

// Colours a face only if it asks for it by its pixels: white in the top left corner and black in
// the centre. tinted becomes true only after the last step has worked, so a face that is left as
// it was is never marked as tinted.
void ttolvexface::tintface(plat::bitmap* bitmap) {
    tinted = false;
    if (!valid24bit(bitmap)) return;
    const int w = bitmap->width(), h = bitmap->height();
    if (getpixel24(bitmap, 0, 0) != white || getpixel24(bitmap, w / 2, h / 2) != 0) return;
    countedbitmap gradient = newbitmap24(w, h);
    std::string error;
    if (!gradient || !paintgradient(gradient.get(), colour1, colour2, 0, error)) return;
    if (!copywherecolor(bitmap, gradient.get(), false, nearwhite, white, 0)) return;
    tinted = true;
}

void ttolvexface::placeholderface() {
    std::string error;
    if (!ensure24bit(face) || !face->reset(200, 200, white)) return;
    paintgradient(face, white, pureblue, 0, error);
    plat::canvas canvas(*face);
    canvas.font.name = "arial";
    canvas.font.size = 16;
    canvas.font.color = purered;
    canvas.brush.style = plat::brushstyle::clear;
    // Our text output reads no markup, so the text needs no escaping here.
    const std::string text = "Data corrupt";
    const plat::size extent = canvas.textextent(text);
    // Centres the text on the 200 by 200 picture: a text 80 wide starts at x = 60.
    canvas.textout((200 - extent.cx) / 2, (200 - extent.cy) / 2, text);
}

// Brings the dial into line with the settings. A call that comes too early, or from within a
// running reload, only leaves reloadpending set. The face is decoded when its index or a colour
// changed, the background is scaled from it when needed, and the window then takes the same square
// size.
void ttolvexface::reload() {
    if (reloading || programstarting() || !dataloaded) {
        reloadpending = true;
        return;
    }
    reloadpending = false;
    reloading = true;
    applied = true;
    composedknown = false; // the face, its size or the hands' settings may change
    bool quarters = false;
    try {
        // Recorded before the settings are read below, so that one changing in the meantime
        // differs from the record and is reported by the next check.
        appearancechanged(true);
        tvirtualstorage* s = getstorage();
        uint32_t colours[4];
        dialcolours(s, colours);
        colour1 = colours[0];
        colour2 = colours[1];
        colour3 = colours[2];
        colour4 = colours[3];
        if (chime != nullptr) chime->on = getflag(s, slotsoundchimes);
        secondmovement = static_cast<uint8_t>(std::clamp(getnumber(s, slotmovement), 0, 3));

        bool facechanged = false;
        const int32_t index = std::max(getnumber(s, slotfaceindex), 0);
        const bool indexchanged = index != faceindex;
        faceindex = index;
        // colourschanged stands first because it also updates coloursignature. The other way
        // round, a changed index would skip it and leave the old colours there, and the next
        // reload would decode the face again for nothing.
        if (colourschanged() || indexchanged) {
            const std::string name = facename();
            std::string bytes = data->get("f" + name + ".img"), error;
            tio* io = getio();
            // The order matters: the bytes are unpacked in place before they are decoded, and the
            // picture is then brought to 24 bits. The first step that fails leads to the
            // placeholder face.
            if (io == nullptr || !io->unpack(bytes, error) || !loadimage(face, bytes, error) || !ensure24bit(face))
                placeholderface();
            handsscript = data->get("h" + name + ".txt");
            if (handsscript.empty()) handsscript = "//";
            int position = 1;
            antiquecapable = findtextfrom(position, handsscript, "$antique 1");
            forceredraw = true;
            facechanged = true;
        }

        smoothhandsamount = amountof(s, slotsmoothhands, slotsmoothhandsamount);
        smoothedge = getflag(s, slotsmoothedge);
        smoothdial = amountof(s, slotsmoothdial, slotsmoothdialamount);
        draganywhere = getflag(s, slotlock) ? 0 : 1;
        antiquehands = getflag(s, slotantique);
        secondshown = getflag(s, slotsecondshown);
        handsonly = getflag(s, slothandsonly);

        const int sw = std::max(plat::win::screenwidth(), 1), sh = std::max(plat::win::screenheight(), 1);
        // The setting is a percentage of the face's width: 150 with a face 200 wide gives 300. The
        // product is taken in 64 bits so that a large setting cannot overflow before the division.
        int64_t size = std::max<int64_t>(int64_t(getnumber(s, slotsize)) * face->width() / 100, 1);
        // A dial too large for either direction gets the shorter screen side: on 1920 by 1080, a
        // size of 1500 becomes 1080.
        if (size > sw || size > sh) {
            size = sh;
            if (size > sw) size = sw;
        }
        const int side = static_cast<int>(size);
        setkeepmargin(side / 2);

        if (facechanged || background->width() != side || background->height() != side ||
            backgroundhandsonly != handsonly) {
            if (sizebitmap24(background, side, side)) {
                stretchcopy({0, 0, side, side}, face, clnone, background);
                // Tints the scaled copy and leaves face as decoded, so a later change of size
                // starts from the untinted picture.
                tintface(background);
            }
            forceredraw = true;
            backgroundhandsonly = handsonly;
        }

        if (width() != side || height() != side) {
            // The top left corner stays where it is; the dial grows or shrinks to the right and
            // downwards.
            const plat::rect b = bounds();
            setbounds({b.left, b.top, b.left + side, b.top + side});
        }

        tdynamictext style;
        style.settext(data->get("T" + stylename() + ".txt"));
        // One of the four quarter-hour keys in the chime style is enough to make it a quarter
        // style.
        for (const char* key : {"00", "15", "30", "45"})
            if (style.vars().exists(key)) quarters = true;

        showhoverhelp = getflag(s, slotshowhint);
        applyhoverhelp();
        // The inherited reload applies the shape, lays out and repaints; without a page tree it
        // returns at once, so the shape and the repaint are asked for here.
        if (rootpage != nullptr) {
            tvirtualform::reload();
        } else {
            updateshape();
            requestrepaint();
        }
    } catch (...) {
        swallowed();
        quarters = false;
    }
    // Set after the try block from the local value, which the handler clears, so a failed reload
    // leaves no quarter style on.
    quarterstyle = quarters;
    // Reached after an exception too; if it stayed true, later reloads would only mark themselves
    // as pending.
    reloading = false;
    keepinside = 1;
    // A position saved on a larger screen brings the whole dial back inside the work area, once;
    // later reloads keep a dial the user pushed partly off it.
    if (!placedinside) {
        placedinside = true;
        bringinside();
    }
    setbounds(bounds());
}

} // namespace tolvex
