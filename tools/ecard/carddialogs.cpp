// The card's settings dialog, graphical text, the menu icon and the tips page.
#include "tools/ecard/electroniccard.h"

#include <algorithm>

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/canvas.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/textbrusheditor.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualdroplist.h"
#include "tools/texttogif/texttogif.h"

namespace tolvex {

namespace {

// Handles what the user meets around the card itself: the settings dialog, text turned into a
// picture item, the corner menu icon, the pointer's hint and the tips page. The dialog writes
// sizes, colours and style to card on acceptance, while its three tick boxes change card at the
// click through tickclicked, so a cancel has to put those values back. dialogticks ties the boxes
// to their keys by position and is filled only for the time of the dialog. The menu icon is loaded
// by loadmenuicon, then tested, drawn and hidden by the methods near the end, which share menuicon
// and menuiconstate.
constexpr int64_t menuiconidle = 2000 * msfixed;
const char* const sizechoices = ",50,100,150,200,250,300,350,400,450,500,550,600,700,800,900,1000";
const char* const framechoices = ",0,10,20,32,48,50,52,60,70,75,80,90,100,120,150,160,170,180,190,200";
// The card offers fewer rates than the text-to-GIF tool.
const char* const ratechoices = ";0 - Static;100 - 10fps;200 - 5fps;250 - 4fps;500 - 2fps;1000 - 1fps";

// The keys the three tick boxes customise, and the settings slots holding the cursors' defaults.
const char* const tickkeys[3] = {"cursor.arrow", "cursor.link", "icon"};
constexpr int cursorslots[2] = {400, 401};

tvirtualcontrol* section(tvirtualdlg& dialog, const std::string& title) {
    tvirtualcontrol* heading = dialog.currentpage->addchild("titlesmall", captiontext(title), {}, placerow);
    if (heading != nullptr) heading->topgap = 5;
    return heading;
}

// The current value is handed over as text beside the choices, since a card may hold a number the
// list does not offer. Gives null when the control is not a tvirtualdroplist; callers test for
// that or go through listnumber.
tvirtualdroplist* numberlist(tvirtualdlg& dialog, const std::string& caption, int value, const char* choices,
                             const std::string& hint) {
    auto* list = dynamic_cast<tvirtualdroplist*>(dialog.adddroplist(
        captiontext(caption), std::to_string(value), choices, dialogpicturetext(dialogpicture::choices)));
    if (list != nullptr) list->sethint(hinttext(hint));
    return list;
}

// A label and a colour picker on one row.
tvirtualcolor* colorrow(tvirtualdlg& dialog, const std::string& caption, int32_t value) {
    tvirtualcontrol* grid = dialog.currentpage->addchild("grid", "", {}, placerow);
    if (grid == nullptr) return nullptr;
    grid->addchild("label", captiontext(caption), {}, placeleft);
    auto* picker = dynamic_cast<tvirtualcolor*>(grid->addchild("color", captiontext("color"), {}, placeleft));
    if (picker != nullptr) picker->setcolor(tcolor(value));
    return picker;
}

int listnumber(tvirtualdroplist* list, int fallback) {
    return list != nullptr ? texttoint(list->gettext()) : fallback;
}

} // namespace

// Boxes 0 and 1 are cursors and count as customised when card differs from the default kept in
// storage, or from an empty text if there is no storage. Box 2 is the icon, where a non-empty
// value is enough.
bool telectroniccard::customised(int tick) {
    if (tick < 2) {
        tvirtualstorage* store = getstorage();
        const std::string fallback = store != nullptr ? store->getdefault(cursorslots[tick]) : std::string();
        return card->get(tickkeys[tick]) != fallback;
    }
    return !card->get(tickkeys[2]).empty();
}

void telectroniccard::settingsdialog() {
    // The dialog lets messages run: a close asked for meanwhile waits until it is done.
    const tshutdownhold hold;
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext("settings"));
        addcancelok(d, "", 0);
        // The sections scroll inside the dialog's fixed size.
        d.autosizeflag = 0;
        if (auto* scroll = dynamic_cast<tvirtualpage*>(d.currentpage->addchild("pagescroll", "", {}, placerow))) {
            scroll->border = 0;
            scroll->fillheight = 1;
            // From here on the helpers add their controls to the scrolled page, because they work
            // on currentpage. If that page could not be made, the controls go straight onto the
            // dialog's own page.
            d.currentpage = scroll->clientpage();
        }
        section(d, "background settings");
        tvirtualdroplist* width = numberlist(d, "background width", std::max(card->getint("background.width"), 0),
                                             sizechoices, "Background width");
        tvirtualdroplist* height = numberlist(d, "background height", std::max(card->getint("background.height"), 0),
                                              sizechoices, "Background height");
        tvirtualcolor* background = colorrow(d, "background color", card->getint("background.color"));

        section(d, "frame settings");
        std::string captions;
        // Captions are added in the order of styles, so the chosen row number can serve as an
        // index into styles when the answers are stored.
        for (int n = 0; n < styles.count(); ++n)
            captions += '\x07' + styles.style(n).caption;
        auto* style = dynamic_cast<tvirtualdropliststatic*>(
            d.adddropliststatic(captiontext("frame style"), styleindex(card->get("frame.style")), captions, ""));
        if (style != nullptr) {
            style->rownumbers = 0;
            style->updatecaption();
            style->hinttext = tolvex::hinttext("Frame style");
        }
        tvirtualdroplist* size = numberlist(d, "frame size", framesize(), framechoices, "Frame size");
        tvirtualcolor* frame = colorrow(d, "frame color", card->getint("frame.color"));

        section(d, "cursors / icon");
        const char* const captions3[3] = {"standard cursor", "web link cursor", "card icon"};
        const char* const hints[3] = {
            "Customise standard cursor | Bullet: Use custom cursor. No bullet: Restore default cursor",
            "Customise web link cursor | Bullet: Use custom cursor. No bullet: Restore default cursor",
            "Customise card icon | Bullet: Use custom card icon. No bullet: Restore default card icon"};
        std::string before[3];
        for (int n = 0; n < 3; ++n) {
            // Saved before the box is tested for null, so a cancel can restore the key even if
            // that box could not be made.
            before[n] = card->get(tickkeys[n]);
            auto* tick = dynamic_cast<tvirtualtick*>(d.addtick(captiontext(captions3[n]), ""));
            if (tick == nullptr) continue;
            tick->hinttext = tolvex::hinttext(hints[n]);
            tick->onafterclick = notifyof<&telectroniccard::tickclicked>(this);
            dialogticks[size_t(n)] = tick;
        }
        synctickboxes();
        if (width != nullptr) d.setfocuscontrol(width);

        const bool accepted = d.executeat(nullptr, 350, 350) && d.modalresult == answeryes;
        // The pointers are dropped as soon as the dialog has run, so that synctickboxes no longer
        // reaches its controls.
        dialogticks = {};
        if (!accepted) {
            bool changed = false;
            // Clicks have already changed card, so cancelling compares the three values with their
            // saved copies. tickcursors is called only if one was put back.
            for (int n = 0; n < 3; ++n)
                if (card->get(tickkeys[n]) != before[n]) {
                    card->set(tickkeys[n], before[n]);
                    changed = true;
                }
            if (changed) tickcursors();
            return;
        }
        // The larger of the form's own minimum and minside is the lower bound, and it must not
        // exceed maxside, or std::clamp has no defined result.
        const int minwidth = form != nullptr ? std::max(form->minwidth, int32_t(minside)) : minside;
        const int minheight = form != nullptr ? std::max(form->minheight, int32_t(minside)) : minside;
        card->setint("background.width", std::clamp(listnumber(width, cardwidth()), minwidth, int(maxside)));
        card->setint("background.height", std::clamp(listnumber(height, cardheight()), minheight, int(maxside)));
        if (background != nullptr) card->setint("background.color", int32_t(background->color()));
        // An index below 0 becomes the first style and one past the end the last, so at least one
        // style must exist.
        if (style != nullptr)
            card->set("frame.style", styles.style(std::clamp(style->itemindex(), 0, styles.count() - 1)).name);
        card->setint("frame.size", std::clamp(listnumber(size, framesize()), 0, 200));
        if (frame != nullptr) card->setint("frame.color", int32_t(frame->color()));
        applysize();
    } catch (...) {
        swallowed();
    }
    dialogticks = {};
}

// Sets the boxes from card, not from the click, so a box whose file dialog was cancelled goes back
// to its former state.
void telectroniccard::synctickboxes() {
    for (int n = 0; n < 3; ++n)
        if (dialogticks[size_t(n)] != nullptr) dialogticks[size_t(n)]->setchecked(customised(n));
}

void telectroniccard::tickclicked(tobjectex* sender) {
    try {
        const auto at = std::find(dialogticks.begin(), dialogticks.end(), sender);
        if (at == dialogticks.end()) return;
        const int n = int(at - dialogticks.begin());
        // A click on a customised entry empties it; on another it asks for a file, a cursor for
        // positions 0 and 1 and an icon for 2.
        if (customised(n)) {
            card->set(tickkeys[n], "");
        } else {
            std::string path = mediafilename, content, error;
            const bool chosen = n < 2 ? opencursordialog(*at, path) : openicondialog(*at, nullptr, path);
            tio* io = getio();
            // A file that cannot be read changes nothing.
            if (chosen && io != nullptr && io->loadfile(path, content, error) && !content.empty()) {
                card->set(tickkeys[n], content);
                mediafilename = path;
            }
        }
        synctickboxes();
        tickcursors();
    } catch (...) {
        swallowed();
    }
}

bool telectroniccard::maketextimage(const plat::bitmap& text, int rate, std::string& data, std::string& error) {
    tbitmapenhanced image;
    error = "Out of memory";
    if (text.empty() || !image.assign(text) || !ttexttogif::applyrate(image, std::max(rate, 0))) return false;
    // The ground around the letters (the top-left pixel's colour) shows the card.
    image.info.transparent = 1;
    image.info.format = "GIF";
    return saveimage(&image, data, error);
}

void telectroniccard::addtext(int x, int y) {
    const tshutdownhold hold; // the editor and the question let messages run
    try {
        // A point on the corner icon would put most of the text past the card's edge, so the
        // top-left corner is used.
        if (overmenuicon(x, y)) x = y = 0;
        plat::bitmap text(1, 1);
        if (!edittextbrush(&text) || text.empty()) return;
        tmisc* misc = getmisc();
        if (misc == nullptr) return;
        std::string value = std::to_string(flashrate);
        if (!misc->askchoice(this, value, "Flash rate in milliseconds", escapemarkup("Type a flash rate"),
                             dialogpicturetext(dialogpicture::choices), ratechoices))
            return;
        // Remembered as the next default. An entry such as 250 means 250 ms a frame, or 4 per
        // second; a negative one counts as 0, static.
        flashrate = std::max(texttoint(value), 0);
        std::string data, error;
        if (!maketextimage(text, flashrate, data, error))
            showerrorpage(escapemarkup(error));
        else
            addanimation(x, y, true, data, "");
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::loadmenuicon() {
    menuicon = std::make_unique<tbitmapenhanced>();
    std::string picture = builtinicon("*options*"), error;
    // An icon that cannot be loaded becomes 0 by 0, which overmenuicon and paintmenuicon take as
    // no icon at all.
    if (!loadimage(menuicon.get(), picture, error)) menuicon->setsize(0, 0);
}

// The icon sits in the bottom-right corner, with the far edges excluded: on a 400 by 400 surface a
// 24 by 24 icon covers 376 to 399 in both directions. menuiconstate is not consulted, so the
// corner answers while the icon is hidden.
bool telectroniccard::overmenuicon(int x, int y) const {
    if (surface == nullptr || menuicon == nullptr || menuicon->empty()) return false;
    const int right = surface->clientwidth(), bottom = surface->clientheight();
    return x >= right - menuicon->width() && x < right && y >= bottom - menuicon->height() && y < bottom;
}

void telectroniccard::pointerfeedback(int x, int y) {
    if (surface == nullptr) return;
    std::string hint;
    // The menu icon is tested before links, so it wins where an item with a link lies beneath it.
    if (overmenuicon(x, y)) {
        hint = captiontext("show menu");
    } else if (const std::string address = linkat(x, y); !address.empty()) {
        hint = captiontext("web link") + ": " + address;
    }
    surface->setcursor(hint.empty() ? 0 : 1); // the arrow, or the link cursor
    surface->hinttext = hint;
}

// The icon's top-left pixel gives the colour that is left out, so the card shows through around
// it.
void telectroniccard::paintmenuicon(plat::canvas& canvas, const plat::rect& client) {
    if (menuiconstate == "1" || menuicon == nullptr || menuicon->empty()) return;
    const int w = menuicon->width(), h = menuicon->height();
    canvas.copyrectkeyed({client.right - w, client.bottom - h, client.right, client.bottom}, *menuicon, {0, 0, w, h},
                         menuicon->pixel(0, 0));
}

// Returns true only when the state flips, so the caller can repaint on a change and not at every
// call. From menuiconidle on the state is 1 and paintmenuicon draws nothing; a shorter idle time
// brings the icon back.
bool telectroniccard::updatemenuicon(int64_t mouseidle) {
    const std::string state = mouseidle >= menuiconidle ? "1" : "0";
    if (state == menuiconstate) return false;
    menuiconstate = state;
    return true;
}

void telectroniccard::showtips() {
    // Cleared before the page opens, so that a tick arriving meanwhile does not open it again.
    tipspending = false;
    // Shown from the tick: a close asked for while it is open ends it first, then the program.
    const tshutdownhold hold;
    tmisc* misc = getmisc();
    if (misc == nullptr) return;
    std::string tips, link;
    for (const char* line :
         {"Right click card surface for editing menu", "Drag and drop animations, images and music onto card surface",
          "Click and drag animations into position"})
        tips += std::string("<arrow>") + line + "<br>";
    misc->showinfopagelink(this, tips, link, true, "http://*/icon.ico", apptitle);
}

} // namespace tolvex
