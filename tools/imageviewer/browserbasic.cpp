/*
 * Shows the picture selected in a file list beside it, and lets the user step, scroll, open, copy,
 * print or save it. Input handlers mostly set fields, request flags or the list's row. A timer
 * tick acts on those flags, compares a text signature of view, adjustment, fast mode, folder and
 * file with the stored one, and asks for a repaint when they differ. The paint handler then
 * decodes the file if needed, stores the new signature and draws. Page state is read and written
 * through a storage slot, and the same tick makes thumbnails ahead of time while the user is idle.
 */
#include "tools/imageviewer/browserbasic.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/debug.h"
#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/services/thumbnails.h"
#include "imaging/transfer/imageclipboard.h"
#include "imaging/transfer/imagedata.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/look/appearance.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/cursors.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/popups/popmenu.h"

#include <algorithm>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";
// Separates the fields of the signatures below. Windows file names cannot hold this control
// character, so two different sets of fields cannot join into the same text.
const char bell = 7;

// These values match the Windows virtual key codes, and imageinput compares them with
// form->currentkey.
enum : uint8_t { keypageup = 33, keypagedown = 34, keyhome = 36, keyleft = 37, keyup = 38, keyright = 39, keydown = 40 };

// The user's pictures folder, else the home folder, else the drive root.
std::string picturesfolder() {
    std::string folder = plat::sys::getspecialfolder(plat::sys::specialfolder::pictures);
    // Only the pictures folder is checked for existence; the home folder is taken whenever its
    // path is not empty.
    if (folder.empty() || !folderexists(folder)) folder = plat::sys::getspecialfolder(plat::sys::specialfolder::home);
    if (folder.empty()) folder = windowsdrive();
    return addbackslash(folder);
}

std::string blinkglyph(const char* icon, int delay) {
    std::string out;
    makeblinkicon(builtinicon(icon), delay, out);
    return out;
}

std::string extensionof(const std::string& file) {
    // Searching for the dot and the backslash together keeps a dot in a folder name from counting:
    // "C:\a.b\photo" stops at the last backslash and gives an empty text, while "C:\a.b\photo.png"
    // gives "png".
    const size_t dot = file.find_last_of(".\\");
    return dot == std::string::npos || file[dot] != '.' ? std::string() : file.substr(dot + 1);
}

std::string filenameof(const std::string& file) {
    const size_t slash = file.find_last_of('\\');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

} // namespace

// Builds the toolbar first, then the split, the list and the picture area inside it. An exception
// is swallowed and leaves the page built up to that point, which is one reason the other methods
// test these pointers for null before using them.
tvirtualbrowserbasic::tvirtualbrowserbasic(tvirtualform* owner, const std::string& icon, const std::string& givencaption,
                                           int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::invalidsysptr, true);
        // This hook and the two after it look up their service at each call instead of keeping a
        // pointer, and return false or 0 when it is missing. An idle time of 0 reads as a user who
        // has just been active.
        hostsender = [](const std::string& text, bool showerrors) {
            tpg* pg = getpg();
            return pg != nullptr && pg->sendtohost(text, showerrors);
        };
        idleclock = [] {
            tpg* pg = getpg();
            return pg != nullptr ? pg->idletime() : int64_t(0);
        };
        printer = [this](const std::string& text) {
            tmisc* misc = getmisc();
            return misc != nullptr && misc->printtext(this, text);
        };
        // Step 1.
        savename = picturesfolder() + "untitled.bmp";
        cachingcaption = captiontext("fast view caching...");
        // The order is fixed by use: entries 0 to 3 are the view captions, indexed by view, and
        // entries 4 to 9 the adjustment captions, indexed by 4 plus adjustment. Adjustment 1 is
        // therefore "rotate right". Reordering them would make menu items do something other than
        // their text.
        const char* const names[10] = {"best view",    "scale",         "centre",           "top left",
                                       "no adjustment", "rotate right", "rotate left",      "flip horizontally",
                                       "flip vertically", "invert"};
        for (int i = 0; i < 10; ++i) captions[i] = captiontext(names[i]);
        // Both times start at the present, so the first tick with the page showing does its status
        // work at once.
        nextstatustime = nextscrolltime = tickms();
        // Step 2.
        addtab(givencaption, icon, "&view", "Image Browser", builtinicon("*pix*"));
        maketoolbar();
        fullscreenlink = addtoolbutton("full screen", "", "Toggle full screen mode");
        menulink = addtoolbutton("menu", "", "Show menu");
        addtoolseparator();
        openlink = addtoolbutton("open", "", "Open image for editing");
        printlink = addtoolbutton("print", "", "Print selected images");
        copylink = addtoolbutton("copy", "", "Show copy menu");
        saveaslink = addtoolbutton("save as", "", "Save image to file");
        addtoolseparator();
        flashlink = addtoolbutton("flash", "", "Convert still image or animation into a flashing animation");
        settingslink = addtoolbutton("image settings", "", "Edit image settings");
        addtoolseparator();
        if (tvirtualcontrol* barlet = addbarlet()) {
            scrolluplink = addtoolbutton("", blinkglyph("*upone*", 500), "Scroll up", barlet);
            scrolldownlink = addtoolbutton("scroll", blinkglyph("*arrow*", 500), "Scroll down", barlet);
            barlet->setchildrenplacement(placeleft);
        }
        prevlink = addtoolbutton("prev", "", "View previous image");
        nextlink = addtoolbutton("next", "", "View next image");
        cachinglink = addtoolbutton("", blinkglyph("*refresh*", 750), "Caching...");
        if (cachinglink != nullptr) {
            cachinglink->setcaption(cachingcaption);
            cachinglink->setvisible(false);
        }
        // The glyphs start still. Later the tick animates a scroll glyph while its link is down,
        // and precache animates the caching glyph while it works.
        for (tvirtuallink* link : {scrolluplink, scrolldownlink, cachinglink})
            if (link != nullptr) link->setglyphanimating(false);
        if (toolbar != nullptr) toolbar->setchildrenplacement(placeleft);
        // Step 3.
        split = dynamic_cast<tvirtualpagevsplit*>(addchild("pagehsplit", "", {}, placerow));
        if (split != nullptr) {
            split->fillheight = 1;
            split->createpanes(false, false);
            split->setsidebyside(1);
            split->setsplitsize(panelsplit);
        }
        // Step 4.
        if (split != nullptr && split->pane(0) != nullptr) {
            nav = dynamic_cast<tvirtualnav*>(
                split->pane(0)->addchild("nav", "", {}, placerow, tolvex::hinttext("Select an image to view")));
            if (nav != nullptr) {
                nav->fillheight = 1;
                nav->includemasks = picturemasks();
                nav->setmultiselect(true);
                // A row click reaches click with nav as sender and stops automatic scrolling.
                // Opening a row reaches openorleave, where nav as sender opens the file even in
                // full screen. A rebuild restarts the caching for the new folder.
                nav->onrowclicked = notifyof<&tvirtualbrowserbasic::click>(this);
                nav->onopen = notifyof<&tvirtualbrowserbasic::openorleave>(this);
                nav->onrebuilt = notifyof<&tvirtualbrowserbasic::folderchanged>(this);
            }
        }
        // Step 5.
        if (split != nullptr && split->pane(1) != nullptr) {
            imagearea = dynamic_cast<tvirtualpage*>(split->pane(1)->addchild(
                "page", "", notifyof<&tvirtualbrowserbasic::click>(this), placerow,
                tolvex::hinttext("Right click for menu or press \"CTRL+M\" | Previous image press \"CTRL+P\" | Next "
                                 "image press \"CTRL+N\"")));
            if (imagearea != nullptr) {
                imagearea->fillheight = 1;
                imagearea->setinteraction(interacthover | interactfocus);
                imagearea->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintimage(c, canvas); };
                imagearea->oninput = notifyof<&tvirtualbrowserbasic::imageinput>(this);
                imagearea->ondoubleclick = notifyof<&tvirtualbrowserbasic::openorleave>(this);
                imagearea->onshortcutevent = [this](tvirtualcontrol*, const std::string& text) {
                    return shortcut(text);
                };
            }
        }
        // Step 6.
        working = std::make_unique<tbitmapenhanced>();
        working->setsize(1, 1);
        // The picture that paintimage draws. It is held as a raw pointer and deleted in the
        // destructor.
        shown = new tvirtualbitmapanimated(imagearea);
        shown->setanimating(true);
        // Step 7.
        if (tpg* pg = getpg(); pg != nullptr && pg->islinked()) openhandler = [this] { return sendopen(); };
        // Step 8.
        settick(250);
    } catch (...) {
        swallowed();
    }
}

tvirtualbrowserbasic* tvirtualbrowserbasic::create(tvirtualform* form, const std::string& icon,
                                                   const std::string& caption, int slot) {
    return tvirtualcontrol::create<tvirtualbrowserbasic>(form, icon, caption, slot);
}

tvirtualbrowserbasic::~tvirtualbrowserbasic() {
    try {
        teardown();
        // The paint handler captures this object and reads shown, so it is detached before shown
        // is deleted.
        if (imagearea != nullptr) imagearea->onpaint = nullptr;
        delete shown;
        shown = nullptr;
        working.reset();
        freeobj(copymenu);
        freeobj(mainmenu);
    } catch (...) {
        swallowed();
    }
}

// Sets the timer only when the period changes. The tick calls this on each pass, and would
// otherwise set the timer again every time.
void tvirtualbrowserbasic::settick(int ms) {
    if (tickperiod_ == ms) return;
    tickperiod_ = ms;
    settimer(ms);
}

// State.

void tvirtualbrowserbasic::settingsnotify(int phase) {
    try {
        // Phase 1 saves the state, phase 2 loads it, and phase 3 treats the folder as changed,
        // which also saves.
        if (phase == 1) writepagestate();
        if (phase == 2) readpagestate();
        if (phase == 3) folderchanged();
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowserbasic::readpagestate() {
    if (sysptr < 0) return;
    tdynamictext state;
    // The defaults come first and the stored text after them, so a setting missing from storage
    // still has a value. The default scroll delay of 0 becomes 1000 in setscrolldelay.
    std::string text = "view: 0" + crlf + "rotate: 0" + crlf + "zederovu: 0" + crlf + "scrolldelay: 0" + crlf +
                       "folder: " + toportablepath(picturesfolder()) + crlf + "itemindex: 0" + crlf;
    if (tvirtualstorage* store = getstorage()) text += store->gettext(sysptr);
    state.settext(text);
    setview(stateint(state, "view", 0, 3, 0));
    setadjustment(stateint(state, "rotate", 0, 5, 0));
    // The fast view flag is stored under the name zederovu. writepagestate uses the same name, so
    // both must change together or saved settings lose the flag.
    fastview = stateflag(state, "zederovu") ? 1 : 0;
    setscrolldelay(texttoint(state.get("scrolldelay")));
    // A folder given as a switch argument replaces the stored one. The stored item index belongs
    // to the stored folder, so the list then starts at row 0.
    const bool fromargument = !switchargument.empty();
    std::string folder = fromargument ? switchargumentpath() : fromportablepath(state.get("folder"));
    if (nav == nullptr) return;
    // The index counts rows of the requested folder, so it is set after the rebuild has filled the
    // list.
    nav->requestedfolder = addbackslash(folder);
    nav->rebuild(false);
    nav->setitemindex(fromargument ? 0 : texttoint(state.get("itemindex")));
}

void tvirtualbrowserbasic::writepagestate() {
    if (sysptr < 0 || nav == nullptr) return;
    tdynamictext state;
    state.setint("view", view);
    state.setint("rotate", adjustment);
    state.setbool("zederovu", fastview != 0);
    state.setint("scrolldelay", scrolldelay);
    // The path is stored in its portable form, and readpagestate turns it back with
    // fromportablepath.
    state.set("folder", toportablepath(addbackslash(nav->currentfolder)));
    state.setint("itemindex", nav->itemindex());
    if (tvirtualstorage* store = getstorage()) store->settext(sysptr, state.gettext());
}

void tvirtualbrowserbasic::folderchanged(tobjectex*) {
    try {
        if (nav != nullptr && !nav->currentfolder.empty()) cleanthumbs(nav->currentfolder);
        // Makes precache start over at the first file of the new folder.
        cachingposition = 0;
        writepagestate();
        // The open button is visible only when there is an open handler to call.
        if (openlink != nullptr) openlink->setvisible(static_cast<bool>(openhandler));
    } catch (...) {
        swallowed();
    }
}

// Entries.

int tvirtualbrowserbasic::firstfileentry() const {
    return nav != nullptr ? nav->firstfile : 0;
}

// Rows before firstfile are not files. With firstfile 3 and rowcount 10, rows 3 to 9 pass, while
// row 2 and row 10 do not.
bool tvirtualbrowserbasic::isfileentry(int index) const {
    return nav != nullptr && index >= nav->firstfile && index < nav->rowcount;
}

// An empty result means that no picture is selected. loadshown then shows a blank page, and saveas
// keeps its previous file name.
std::string tvirtualbrowserbasic::currentfile() const {
    if (nav == nullptr || !isfileentry(nav->itemindex())) return {};
    return nav->itempath(nav->itemindex());
}

// With a list the count is at least 1, so start -1 and count 0 become 0 and 1. The range can
// include rows that are not files or lie past the end, so callers check each row.
void tvirtualbrowserbasic::selection(int& start, int& count) const {
    start = nav != nullptr ? std::max(nav->selstart(), 0) : 0;
    count = nav != nullptr ? std::max(nav->selcount(), 1) : 0;
}

bool tvirtualbrowserbasic::imageselected() const {
    return nav != nullptr && isfileentry(nav->itemindex()) && nav->filecount > 0;
}

bool tvirtualbrowserbasic::isfullscreen() const {
    const tpg* pg = getpg();
    return pg != nullptr && pg->fullscreenrequest != 0;
}

// Without an open handler, a click on the picture moves to the next one. With a handler, clicks
// advance only in full screen, so that outside it a double click can open the picture.
bool tvirtualbrowserbasic::clicksadvance() const {
    return !openhandler || isfullscreen();
}

void tvirtualbrowserbasic::next() {
    if (nav == nullptr) return;
    const int current = nav->itemindex();
    // Goes to the first file from the last row, and also from a row well before the files. With
    // firstfile 3 and rowcount 10, row 9 leads to 3, row 0 leads to 3, and row 5 leads to 6.
    const int wanted = isfileentry(current + 1) ? current + 1 : firstfileentry();
    if (wanted != current) nav->setitemindex(wanted);
}

void tvirtualbrowserbasic::previous() {
    if (nav == nullptr) return;
    const int current = nav->itemindex();
    // Wraps backwards to the last row: with firstfile 3 and rowcount 10, row 3 leads to 9. An
    // empty list gives 0 instead of -1.
    const int wanted = current - 1 < firstfileentry() ? std::max(nav->rowcount - 1, 0) : current - 1;
    if (wanted != current) nav->setitemindex(wanted);
}

void tvirtualbrowserbasic::setview(int value) {
    view = std::clamp(value, 0, 3);
}

void tvirtualbrowserbasic::setadjustment(int value) {
    adjustment = std::clamp(value, 0, 5);
}

void tvirtualbrowserbasic::setscrolldelay(int value) {
    // Zero is what the prompt offers as the default, and it becomes 1000 milliseconds, as does a
    // negative value.
    scrolldelay = value <= 0 ? 1000 : value;
}

// askscrolldelay shows the delay with thousands separators, so these are removed before the text
// is read: "1,500" becomes "1500" and then 1500.
int tvirtualbrowserbasic::parsedscrolldelay(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != ',') plain += c;
    return texttoint(plain);
}

// The full screen state lives in the tpg object, where isfullscreen reads it back. The page itself
// hides its toolbar and gives the split a size of 0, and restores both on leaving.
void tvirtualbrowserbasic::setfullscreen(bool on) {
    if (tpg* pg = getpg()) pg->fullscreenrequest = on ? 1 : 0;
    if (toolbar != nullptr) toolbar->setvisible(!on);
    if (split != nullptr) split->setsplitsize(on ? 0 : -panelwidth);
}

bool tvirtualbrowserbasic::latched(tvirtuallink* link) const {
    return link != nullptr && link->down != 0;
}

// Stops automatic scrolling. The down state of the two links is the only record of it, and the
// tick reads it from there.
void tvirtualbrowserbasic::unlatch() {
    for (tvirtuallink* link : {scrolluplink, scrolldownlink})
        if (link != nullptr && link->down) link->setdown(false);
}

// Keeps at most one scroll link down. Pressing a link that is down releases it; otherwise both are
// released before the new one is set.
void tvirtualbrowserbasic::latch(tvirtuallink* link) {
    if (link == nullptr) return;
    if (link->down) {
        link->setdown(false);
        return;
    }
    unlatch();
    link->setdown(true);
}

// The tick.

void tvirtualbrowserbasic::tick() {
    try {
        if (!maytick(tickalways)) return;
        const bool showing = imagearea != nullptr && imagearea->isshowing();
        // Polls every 20 ms while the picture area shows and every 500 ms while it is hidden, when
        // the rest of the tick is skipped.
        settick(showing ? 20 : 500);
        if (!showing) return;
        const int64_t now = tickms();
        // Button states, the hint and the step requests are handled about every 250 ms. The
        // requests are flags, not counters, so two clicks on next within one interval move one
        // picture. Times from tickms are compared in units of msfixed per millisecond, hence the
        // factor.
        if (now >= nextstatustime) {
            const bool image = imageselected();
            // Touches a link only when its state really changes, as this runs several times a
            // second.
            auto enable = [](tvirtuallink* link, bool on) {
                if (link != nullptr && link->isenabled() != on) link->setenabled(on);
            };
            enable(openlink, image && static_cast<bool>(openhandler));
            enable(printlink, image);
            enable(saveaslink, image);
            // copymenu is set while the copy menu is open, and the button stays disabled for that
            // time.
            enable(copylink, copymenu == nullptr);
            // In fast view the displayed picture can be a thumbnail, so settings and flash, which
            // work on the displayed picture, are disabled.
            enable(settingslink, image && !fastview);
            enable(flashlink, image && !fastview);
            for (tvirtuallink* link : {scrolluplink, scrolldownlink})
                if (link != nullptr && (link->glyphanimates != 0) != latched(link)) link->setglyphanimating(latched(link));
            std::string hint = tolvex::hinttext(clicksadvance() ? advancehint : openhint);
            if (view == topleftview) hint = tolvex::hinttext("Drag to position image | ") + hint;
            if (imagearea->hinttext != hint) imagearea->hinttext = hint;
            if (nextrequested) {
                nextrequested = 0;
                // A step asked for by the user also ends automatic scrolling.
                unlatch();
                next();
            }
            if (previousrequested) {
                previousrequested = 0;
                unlatch();
                previous();
            }
            nextstatustime = now + 250 * msfixed;
        }
        // The time moves on even when no scroll link is down, so a link pressed in the middle of
        // an interval waits for the rest of it before the first step, at most about one scroll
        // delay.
        if (now > nextscrolltime) {
            const bool down = latched(scrolldownlink), up = latched(scrolluplink);
            if ((down || up) && nav != nullptr) {
                const int current = nav->itemindex();
                int candidate = current + (down ? 1 : -1);
                // Wraps like next and previous but leaves the link down, so scrolling goes round
                // without end. With firstfile 3 and rowcount 10, scrolling up from row 3 gives 2,
                // which is not a file, and so 9.
                if (!isfileentry(candidate)) candidate = down ? firstfileentry() : std::max(nav->rowcount - 1, 0);
                if (candidate != current) nav->setitemindex(candidate);
            }
            nextscrolltime = now + static_cast<int64_t>(scrolldelay) * msfixed;
        }
        // The new signature is not stored here. If it were, loadshown would see no change during
        // the repaint and keep the old picture.
        if (displaychanged(false)) imagearea->invalidatedeferred();
        precache();
    } catch (...) {
        swallowed();
    }
}

// Makes missing thumbnails for the folder in small portions, one call per tick, so the page keeps
// responding. It returns true only when it was under way, which takes fast view, a showing picture
// area, enough idle time and rows left to examine.
bool tvirtualbrowserbasic::precache() {
    if (nav == nullptr || cachinglink == nullptr) return false;
    const bool underway = imagearea != nullptr && imagearea->isshowing() && fastview &&
                          (idleclock ? idleclock() : 0) >= cachingidle * msfixed && cachingposition < nav->rowcount;
    // Shows or hides the link only when the work starts or stops, because each change needs a new
    // toolbar layout.
    if ((cachinglink->visible != 0) != underway) {
        cachinglink->setvisible(underway);
        cachinglink->setglyphanimating(underway);
        if (toolbar != nullptr) toolbar->relayout(true);
    }
    if (!underway) return false;
    if (cachingposition < 0) cachingposition = 0;
    // Rows that need no new thumbnail are passed quickly, up to cachingsteps of them, but the loop
    // ends as soon as one has been made.
    for (int step = 0; step < cachingsteps; ++step) {
        // Skips the rows before the files: with firstfile 3, position 0 examines row 3 and moves
        // on to 4.
        const int examined = cachingposition < nav->firstfile ? nav->firstfile : cachingposition;
        if (examined >= nav->rowcount) break;
        // The position advances before the thumbnail is made, so a file that fails is not tried
        // again on every tick.
        cachingposition = examined + 1;
        if (!isfileentry(examined)) continue;
        bool made = false;
        std::string path;
        makethumbnail(nav->itempath(examined), made, path);
        if (made) break;
    }
    // Shows progress among the files alone: with firstfile 3, position 5 and 7 files, the text
    // ends in "2/7".
    const std::string text = cachingcaption + thousands(std::max(cachingposition - nav->firstfile, 1)) + "/" +
                             thousands(nav->filecount);
    if (cachinglink->caption() != text) {
        const int before = cachinglink->contentwidth();
        cachinglink->setcaption(text);
        if (cachinglink->contentwidth() != before && toolbar != nullptr) toolbar->relayout(true);
    }
    return true;
}

// The display.

std::string tvirtualbrowserbasic::displaysignature() const {
    // Holds the values whose change the tick must notice. The drag offsets are left out because
    // imageinput asks for a repaint itself when they move.
    return std::to_string(view) + bell + std::to_string(adjustment) + bell + (fastview ? "1" : "0") + bell +
           (nav != nullptr ? nav->currentfolder : std::string()) + bell + currentfile() + bell;
}

// Returns true whenever the display differs from the stored signature, and stores the new one only
// on request. The tick asks without storing; loadshown stores.
bool tvirtualbrowserbasic::displaychanged(bool store) {
    const std::string now = displaysignature();
    if (now == signature) return false;
    if (store) {
        // The first store only records the starting point. Each later one, while the area shows,
        // also saves the page state, which is how a new row, view or adjustment gets written.
        if (signaturestored_ && imagearea != nullptr && imagearea->isshowing()) writepagestate();
        signaturestored_ = 1;
        signature = now;
    }
    return true;
}

std::string tvirtualbrowserbasic::capacitytext(int64_t width, int64_t height) {
    auto grouped = [](int64_t n) { return thousands64(n * 10000); };
    return grouped(width) + " x " + grouped(height) + " pixels; at most " + grouped(plat::maxbitmapside) +
           " a side and " + grouped(plat::maxbitmappixels) + " in all";
}

// Makes a white page the displayed picture, with the error centred on it if there is one. The
// capacity error gets a second line with the stated size and the limits.
void tvirtualbrowserbasic::blankpicture(const std::string& error, int64_t statedwidth, int64_t statedheight) {
    std::string first = error.empty() ? std::string() : captiontext(error), second;
    if (error == capacityreached) second = capacitytext(statedwidth, statedheight);
    int width = blankside;
    {
        // The text must be measured before the page's width is known, so a one-pixel bitmap serves
        // just to measure. The page then widens to fit the longer line with 20 pixels to spare.
        plat::bitmap probe(1, 1);
        plat::canvas measure(probe);
        for (const std::string& line : {first, second})
            if (!line.empty()) width = std::max(width, measure.textwidth(line) + 20);
    }
    working = std::make_unique<tbitmapenhanced>();
    working->setsize(width, blankside);
    working->clear(0xFFFFFF);
    if (!first.empty()) {
        plat::canvas canvas(*working);
        canvas.brush.style = plat::brushstyle::clear;
        canvas.font.color = 0;
        const int lineheight = canvas.textextent("Xg").cy;
        const int lines = second.empty() ? 1 : 2;
        int y = (blankside - lines * lineheight) / 2;
        for (const std::string& line : {first, second}) {
            if (line.empty()) continue;
            canvas.textout((width - canvas.textwidth(line)) / 2, y, line);
            y += lineheight;
        }
    }
    // The cell is set to the whole bitmap, so the blank page counts as a single frame.
    resetaniminfo(working->info);
    working->info.cellwidth = width;
    working->info.cellheight = blankside;
    shown->assign(working.get());
}

// The display signature without view and adjustment: these are the values that decide which file
// is decoded.
std::string tvirtualbrowserbasic::sourcesignature() const {
    return std::string(fastview ? "1" : "0") + bell + (nav != nullptr ? nav->currentfolder : std::string()) + bell +
           currentfile() + bell;
}

// Runs inside painting and returns true only when it tried a new source. The source signature
// spares a second decoding when just the view or adjustment has changed.
bool tvirtualbrowserbasic::loadshown() {
    if (!displaychanged(false)) return false;
    // A new view or adjustment repaints from the decoded picture.
    if (sourcesignature() == decodedsource_) {
        displaychanged(true);
        return false;
    }
    // Stored before the attempt, so a file that cannot be loaded is not decoded again at each
    // repaint.
    decodedsource_ = sourcesignature();
    tio* io = getio();
    const bool quiet = io != nullptr && io->quiet;
    // Loading runs with io quiet. The earlier value is put back after the catch block, so an
    // exception cannot leave it changed.
    if (io != nullptr) io->quiet = true;
    try {
        const std::string file = currentfile();
        std::string source = file;
        if (fastview && !file.empty()) thumbnailfile(file, source);
        std::string error;
        bool loaded = false;
        const bool exists = !source.empty() && plat::sys::fileexists(source);
        if (exists) loaded = shown->loadfromfile(source, error);
        lasterror = loaded ? std::string() : error;
        blankshown = loaded ? 0 : 1;
        if (!loaded) {
            int64_t w = 0, h = 0;
            if (exists && error == capacityreached) {
                // The header alone tells the size the picture claims.
                plat::sys::file f;
                std::string head;
                if (f.open(source, plat::sys::openmode::read, plat::sys::sharemode::denynone)) {
                    // Reads at most the first 1048576 bytes. The second resize cuts the text to
                    // what was really read, and a negative result from read leaves it empty.
                    const int64_t size = std::min<int64_t>(f.openedsize(), 1 << 20);
                    head.resize(static_cast<size_t>(size));
                    head.resize(static_cast<size_t>(std::max<int64_t>(f.read(head.data(), size), 0)));
                }
                statedimensions(head, w, h);
            }
            // A missing file or an empty selection gives a plain white page without text.
            blankpicture(exists ? error : std::string(), w, h);
        }
        if (imagearea != nullptr) {
            // The selected file is tested, not source, which in fast view can name a thumbnail
            // with another extension.
            if (loaded && iscursorext(extensionof(file))) {
                setcursorfromfile(cursorids::spare, file);
                imagearea->setcursor(7);
            } else {
                imagearea->setcursor(0);
            }
        }
    } catch (...) {
        swallowed();
    }
    if (io != nullptr) io->quiet = quiet;
    // Stored even after a failure, which stops the tick from asking for a repaint again and again.
    displaychanged(true);
    return true;
}

viewgeometry tvirtualbrowserbasic::geometry() const {
    viewgeometry g;
    g.view = view;
    g.adjustment = adjustment;
    g.areawidth = imagearea != nullptr ? imagearea->clientwidth() : 0;
    g.areaheight = imagearea != nullptr ? imagearea->clientheight() : 0;
    g.offsetx = offsetx;
    g.offsety = offsety;
    g.background = imagearea != nullptr && imagearea->colors != nullptr ? imagearea->colors->background : 0xFFFFFF;
    return g;
}

void tvirtualbrowserbasic::paintimage(tvirtualcontrol*, plat::canvas& canvas) {
    try {
        if (working == nullptr || shown == nullptr || imagearea == nullptr) return;
        // Loading comes first, because everything drawn below is taken from shown.
        loadshown();
        const viewgeometry g = geometry();
        if (g.areawidth <= 0 || g.areaheight <= 0) return;
        // The view is rendered into a buffer and drawn in one step, which avoids flicker. The
        // buffer is kept between paints and resized only when the area's size changes.
        if (buffer_ == nullptr) buffer_ = std::make_unique<plat::bitmap>();
        if (buffer_->width() != g.areawidth || buffer_->height() != g.areaheight)
            if (!buffer_->setsize(g.areawidth, g.areaheight)) return;
        if (renderview(*shown, g, *buffer_)) canvas.draw(0, 0, *buffer_);
        // The snapshot is made here because the picture is now loaded and the geometry current.
        // The flag is cleared first, so a failed copy is not repeated at the next paint.
        if (snapshotrequested) {
            snapshotrequested = 0;
            plat::bitmap target;
            std::string error;
            if (rendertarget(*shown, g, target)) copyimagetoclipboard(timagesource(&target), false, false, error);
        }
    } catch (...) {
        swallowed();
    }
}

// Input.

void tvirtualbrowserbasic::imageinput(tobjectex*) {
    try {
        if (form == nullptr || imagearea == nullptr) return;
        if (form->ismouseinput()) {
            if (form->phase == phasepress) {
                // The offsets at the press are the base for the whole drag. Each move adds the
                // full distance from the press point: with offset 40, a press at 100 and the
                // pointer at 130, the new offset is 70.
                pressoffsetx = offsetx;
                pressoffsety = offsety;
                unlatch();
            } else if (form->phase == phaserelease && form->currentkey == 2) {
                menu();
            } else if (form->phase == phasemove && form->buttondown && view == topleftview) {
                const int x = pressoffsetx + imagearea->mousex() - imagearea->pressx();
                const int y = pressoffsety + imagearea->mousey() - imagearea->pressy();
                if (x != offsetx || y != offsety) {
                    offsetx = x;
                    offsety = y;
                    imagearea->invalidatedeferred();
                }
            }
            return;
        }
        if (!form->iskeyinput() || !form->keydown || nav == nullptr) return;
        switch (form->currentkey) {
        case keypageup:
            // The page keys change the row directly instead of calling previous or next, so they
            // can also reach rows before the files, and they leave automatic scrolling on.
            nav->setitemindex(nav->itemindex() - 1);
            return;
        case keypagedown:
            nav->setitemindex(nav->itemindex() + 1);
            return;
        default:
            break;
        }
        if (view != topleftview) return;
        // Kept so that a key which changes nothing, such as Home at 0, 0, causes no repaint.
        const int before[2] = {offsetx, offsety};
        switch (form->currentkey) {
        case keyhome:
            offsetx = offsety = 0;
            break;
        case keyleft:
            offsetx -= 20;
            break;
        case keyright:
            offsetx += 20;
            break;
        case keyup:
            offsety -= 20;
            break;
        case keydown:
            offsety += 20;
            break;
        default:
            return;
        }
        if (before[0] != offsetx || before[1] != offsety) imagearea->invalidatedeferred();
    } catch (...) {
        swallowed();
    }
}

// Returns true for a text it has handled. The two step shortcuts only set a flag, which the tick
// acts on.
bool tvirtualbrowserbasic::shortcut(const std::string& text) {
    if (text == "CTRL+M") {
        menu();
        return true;
    }
    if (text == "CTRL+P") {
        previousrequested = 1;
        return true;
    }
    if (text == "CTRL+N") {
        nextrequested = 1;
        return true;
    }
    return false;
}

void tvirtualbrowserbasic::openorleave(tobjectex* sender) {
    try {
        // The first click of a double click may have asked for the next picture. Dropping that
        // request keeps the clicked picture selected.
        nextrequested = 0;
        // In full screen, a double click on the picture or the open command only leaves full
        // screen. Opening from the list goes on to openselected.
        if (isfullscreen() && sender != nav) {
            setfullscreen(false);
            return;
        }
        openselected();
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowserbasic::openselected() {
    if (!openhandler || nav == nullptr) return;
    tdebug* debug = getdebug();
    // Clears an earlier cancel, which would otherwise stop this run at its first file.
    if (debug != nullptr) debug->cancelrequested = 0;
    int start = 0, count = 0;
    selection(start, count);
    for (int row = start; row < start + count && row < nav->rowcount; ++row) {
        if (!isfileentry(row)) continue;
        // The open handler takes no argument and sendopen reads currentfile, so each row must be
        // made current before the call.
        nav->setitemindex(row);
        const std::string file = currentfile();
        if (debug != nullptr) {
            debug->showbusy("Opening: " + filenameof(file) + "...");
            if (debug->cancelrequested) break;
        }
        // A file that no longer exists is passed over, while a handler that returns false ends the
        // whole run.
        if (plat::sys::fileexists(file) && !openhandler()) break;
    }
    if (debug != nullptr) debug->showbusy("");
}

bool tvirtualbrowserbasic::hostopenrequest(const std::string& file, std::string& request) {
    request.clear();
    // The host reads its request as lines: a line break in the name would carry another one.
    if (file.find_first_of("\r\n") != std::string::npos) return false;
    request = "open: " + file;
    return true;
}

bool tvirtualbrowserbasic::sendopen() {
    std::string request;
    // The tests run from left to right, so nothing is sent when the name was refused or there is
    // no sender.
    openresult = hostopenrequest(currentfile(), request) && hostsender && hostsender(request, true) ? 1 : 0;
    return openresult != 0;
}

// Toolbar and menus.

void tvirtualbrowserbasic::onbutton(tobjectex* sender) {
    click(sender);
}

void tvirtualbrowserbasic::click(tobjectex* sender) {
    try {
        // Links that were not created are null, so a null sender would match the first such link
        // and run its command.
        if (sender == nullptr) return;
        if (sender == menulink) {
            menu();
        } else if (sender == flashlink) {
            makeflash();
        } else if (sender == settingslink) {
            imagesettings();
        } else if (sender == saveaslink) {
            saveas();
        } else if (sender == fullscreenlink) {
            setfullscreen(!isfullscreen());
        } else if (sender == nav) {
            unlatch();
        } else if (sender == openlink) {
            openorleave(sender);
        } else if (sender == printlink) {
            printselected();
        } else if (sender == copylink) {
            copymenushow();
        } else if (sender == scrolldownlink || sender == scrolluplink) {
            latch(static_cast<tvirtuallink*>(sender));
        } else if (sender == prevlink) {
            previousrequested = 1;
        } else if (sender == nextlink) {
            nextrequested = 1;
        } else if (sender == imagearea) {
            // The end of a drag is not taken as a click, so positioning the picture does not move
            // on to the next one.
            if (form != nullptr && !form->isdragging() && clicksadvance()) nextrequested = 1;
        }
    } catch (...) {
        swallowed();
    }
}

// Builds the menu from the current state. Views are tagged tagview plus 0 to 3 and adjustments
// tagadjustment plus 0 to 5, the same ranges that menucommand turns back into values.
std::string tvirtualbrowserbasic::menutext() {
    std::string text;
    tmenus* menus = getmenus();
    if (menus == nullptr) return text;
    const bool image = imageselected();
    const auto item = [&](const std::string& caption, const std::string& icon, const char* hint, int32_t tag,
                          bool enabled) { menus->additem(text, caption, icon, tolvex::hinttext(hint), "", tag, enabled); };
    if (openhandler) item(captiontext("open"), "", "Open image", tagopen, image);
    item(captiontext("scroll up"), "", "Scroll up", tagscrollup, true);
    item(captiontext("scroll down"), "", "Scroll down", tagscrolldown, true);
    const bool several = nav != nullptr && nav->selcount() > 1;
    item(captiontext(several ? "print images" : "print image") + "...", "", "Print selected images", tagprint, image);
    item(captiontext("properties..."), "", "Show image properties", tagproperties, image);
    item(captiontext("full screen"), tmisc::tickicon(isfullscreen()), "Tick: Occupy entire display", tagfullscreen,
         true);
    menus->addsep(text);
    for (int v = 0; v < 4; ++v) item(captions[v], tmisc::bulleticon(view == v), "Set view style", tagview + v, true);
    menus->addsep(text);
    for (int a = 0; a < 6; ++a)
        item(captions[4 + a], tmisc::bulleticon(adjustment == a), "Set adjustment mode", tagadjustment + a, true);
    menus->addsep(text);
    item(captiontext("fast view"), tmisc::tickicon(fastview != 0), "Tick: Optimise for fast image display", tagfastview,
         true);
    item(captiontext("scroll delay..."), "", "Specify scroll delay time", tagscrolldelay, true);
    return text;
}

void tvirtualbrowserbasic::menu() {
    try {
        // A mainmenu that is already set means a menu is open, so a second request is ignored.
        if (mainmenu != nullptr || form == nullptr) return;
        std::string text = menutext();
        const int32_t tag = popupmenutext(form, mainmenu, text);
        if (tag != 0) menucommand(tag);
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowserbasic::menucommand(int32_t tag) {
    try {
        if (tag >= tagview && tag <= tagview + 3) {
            setview(tag - tagview);
        } else if (tag >= tagadjustment && tag <= tagadjustment + 5) {
            setadjustment(tag - tagadjustment);
        } else {
            switch (tag) {
            case tagopen:
                openorleave(openlink);
                break;
            case tagscrollup:
                latch(scrolluplink);
                break;
            case tagscrolldown:
                latch(scrolldownlink);
                break;
            case tagprint:
                printselected();
                break;
            case tagproperties:
                properties();
                break;
            case tagfullscreen:
                setfullscreen(!isfullscreen());
                break;
            case tagfastview:
                // The flag is part of the source signature, so the repaint below loads the
                // thumbnail or the full picture anew.
                fastview = fastview ? 0 : 1;
                break;
            case tagscrolldelay:
                askscrolldelay();
                break;
            default:
                return;
            }
        }
        // Reached after every known command; an unknown tag has already returned.
        if (imagearea != nullptr) imagearea->invalidatedeferred();
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowserbasic::askscrolldelay() {
    std::string text = thousands(std::max(scrolldelay, 0));
    if (!inputtext(text, captiontext("scroll delay"), "Pause between images for # milliseconds | 0=default", "", ""))
        return;
    setscrolldelay(parsedscrolldelay(text));
    // The delay is not part of the display signature, so no repaint would save it, and it is
    // written at once.
    writepagestate();
}

void tvirtualbrowserbasic::copymenushow() {
    try {
        if (copymenu != nullptr || form == nullptr) return;
        tmenus* menus = getmenus();
        if (menus == nullptr) return;
        const bool image = imageselected();
        std::string text;
        menus->additem(text, captiontext("copy"), "", tolvex::hinttext("Copy image to clipboard"), "", tagcopy, image);
        menus->additem(text, captiontext("copy snapshot"), "", tolvex::hinttext("Copy preview screen to clipboard"), "",
                       tagsnapshot, image);
        const int32_t tag = popupmenutext(form, copymenu, text);
        if (tag == tagcopy) copycurrent();
        if (tag == tagsnapshot) {
            // Only sets a flag and asks for a repaint; paintimage renders the snapshot and copies
            // it.
            snapshotrequested = 1;
            if (imagearea != nullptr) imagearea->invalidatedeferred();
        }
    } catch (...) {
        swallowed();
    }
}

// Copies from the selected file and not from the displayed picture, so fast view does not reduce
// the copy to a thumbnail.
void tvirtualbrowserbasic::copycurrent() {
    std::string error;
    if (!copyimagefiletoclipboard(currentfile(), true, false, error)) showerror(escapemarkup(error));
}

void tvirtualbrowserbasic::makeflash() {
    if (shown == nullptr || working == nullptr) return;
    if (!shown->tostrip(working.get())) return;
    // The frame details must match the strip before makeblinkframes works on it, so they are taken
    // over from shown first. The result lives only in shown: the file is untouched, and the flash
    // is gone once another source is loaded.
    working->info = shown->info();
    makeblinkframes(working.get());
    shown->assign(working.get());
    if (imagearea != nullptr) imagearea->invalidatedeferred();
}

void tvirtualbrowserbasic::imagesettings() {
    tmisc* misc = getmisc();
    if (misc == nullptr || shown == nullptr) return;
    misc->imagesettingsdialog(shown, shown->moviein() ? "0100" : "1111", this);
}

void tvirtualbrowserbasic::saveas() {
    const std::string file = currentfile();
    // Proposes the selected file's path. With no file selected the last name stays, at first
    // "untitled.bmp" in the pictures folder.
    if (!file.empty()) savename = file;
    bool saved = false;
    saveimageas(this, timagesource(shown), saved, savename, "");
    // The list is rebuilt after a save so that a new file can appear in it.
    if (saved && nav != nullptr) nav->rebuild(true);
}

// Passes the printer one path per line and leaves out rows that are not files. With firstfile 3, a
// selection of rows 2 to 4 sends two paths, and a selection without files prints nothing.
void tvirtualbrowserbasic::printselected() {
    if (nav == nullptr || !printer) return;
    std::string text;
    int start = 0, count = 0;
    selection(start, count);
    for (int row = start; row < start + count && row < nav->rowcount; ++row)
        if (isfileentry(row)) text += nav->itempath(row) + crlf;
    if (!text.empty()) printer(text);
}

void tvirtualbrowserbasic::properties() {
    tmisc* misc = getmisc();
    if (misc == nullptr) return;
    const std::string file = currentfile();
    if (fastview) {
        // In fast view the displayed picture can be a thumbnail whose size would mislead, so the
        // page gets an empty image source and the file's path instead.
        misc->imagepropertiespage(this, timagesource(), file, file);
    } else {
        misc->imagepropertiespage(this, timagesource(shown), file, "");
    }
}

} // namespace tolvex
