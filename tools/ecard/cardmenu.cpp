// The card's pop-up menu and what it starts: card and music files, a new card or the editor
// in a new instance, requests from other instances, the information page and printing.
#include "tools/ecard/electroniccard.h"

#include <algorithm>
#include <set>

#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// The menu's tags.
enum : int32_t {
    // These numbers travel through the menu text and come back from popupmenutext as the argument
    // of menucommand, so an entry needs its case there.
    tagnew = 100,
    tagopen = 101,
    tagsaveas = 102,
    tagprotect = 103,
    taginformation = 104,
    tagcompression = 112,
    tagsettings = 200,
    tagmusicopen = 250,
    tagmusicremove = 251,
    tagadd = 300,
    tagduplicate = 301,
    tagtotop = 302,
    tagtobottom = 303,
    tagremove = 304,
    tagbackground = 305,
    tagaddtext = 306,
    tagweblink = 307,
    tagexit = 900,
    tagabout = 901,
    tagplay = 903,
    tagedit = 904,
    tagsystemmenu = 910,
    tagprint = 920
};

constexpr const char* crlf = "\r\n";

std::string cardformats() {
    return safecaptiontext("electronic card") + " (exe)";
}

std::string cardsfolder() {
    return makerfolder("Files\\Cards\\");
}

} // namespace

void telectroniccard::showmenu(bool overicon) {
    try {
        // menu is handed to popupmenutext below; while it is set another call is refused, so that
        // menus do not nest.
        if (menu != nullptr || form == nullptr || surface == nullptr) return;
        // Kept in members because addtext and addfromfile use them, once an entry has been chosen,
        // as the place of the new item. From the corner icon the place is the card's top-left.
        menux = overicon ? 0 : surface->mousex();
        menuy = overicon ? 0 : surface->mousey();
        std::string text = "MENU";
        buildmenu(text);
        menucommand(popupmenutext(form, menu, text));
    } catch (...) {
        swallowed();
    }
}

// Appends the entries to text through the menu service, and leaves text as it came if there is no
// service. The editing groups appear only in the editor; a running card gets the options group
// alone.
void telectroniccard::buildmenu(std::string& text) {
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    const auto title = [&](const char* caption, const char* hint) {
        menus->addtitle(text, captiontext(caption), "", tolvex::hinttext(hint));
    };
    const auto item = [&](int32_t tag, const std::string& caption, const std::string& icon, const std::string& hint,
                          bool enabled) {
        menus->additem(text, captiontext(caption), icon.empty() ? icon : builtinicon(icon), tolvex::hinttext(hint), "",
                       tag, enabled);
    };
    // Entries that act on an item are disabled without a selection; the methods behind them test
    // hasselection again.
    const bool chosen = hasselection();
    if (editing) {
        title("edit", "Editing options");
        item(tagnew, "new", "*new*", "Start a new card", true);
        item(tagopen, "open...", "*open*", "Open card from disk", true);
        item(tagsaveas, "save as...", "*saveas*", "Save card to disk", true);
        item(taginformation, "information...", "*file*", "Show card information", true);
        title("settings", "Settings");
        item(tagsettings, "settings...", "*settings*", "Settings", true);
        item(tagprotect, "protect...", isprotected() ? "*ticked*" : "", "Ticked: Password required to edit card", true);
        item(tagcompression, "automatic compression", automaticcompression ? "*ticked*" : "",
             "Ticked: Optimise and compress new images as they are added", true);
        title("music", "Music");
        item(tagmusicopen, "open...", "*filewav*", "Load music from disk", true);
        item(tagmusicremove, "remove...", "*cancel*", "Remove music", !card->get("sound").empty());
        title("animations", "Animations");
        item(tagadd, "add...", "*image*", "Add an animation or still image", true);
        item(tagaddtext, "add text...", "*pix*", "Add graphical text", true);
        item(tagweblink, "web link...", "*web*", "Edit web hyperlink", chosen);
        item(tagduplicate, "duplicate", "*copy*",
             "Duplicate animation | Hint: Alternatively highlight animation and press the SPACE bar", chosen);
        item(tagremove, "remove...", "*cancel*",
             "Delete animation | Hint: Alternatively highlight animation and press the DEL key", chosen);
        menus->addsep(text);
        item(tagtotop, "bring to top", "", "Make animation top most", chosen);
        item(tagtobottom, "send to bottom", "", "Make animation bottom most", chosen);
        item(tagbackground, "set as background...", "", "Make current animation the background and resize card to fit",
             chosen);
    }
    title("options", "Options");
    // 0 means the card is playing, so the entry offers to stop it; another value offers play. load
    // sets 0 as well, so a freshly loaded card plays.
    if (playstate == 0)
        item(tagplay, "stop", "*stop*", "Stop card playback", true);
    else
        item(tagplay, "play", "*play*", "Play card", true);
    item(tagprint, "print", "*print*", "Print card", true);
    // A protected card does not offer this entry at all; otherwise the editor shows it disabled.
    if (!isprotected()) item(tagedit, "edit", "*options*", "Open card for editing", !editing);
    item(tagabout, "about", "*orvel*", "Program information", true);
    item(tagsystemmenu, "system menu", "*programs*", "Show system menu", true);
    item(tagexit, "exit", "*close*", "Close", true);
}

void telectroniccard::menucommand(int32_t tag) {
    try {
        tmisc* misc = getmisc();
        switch (tag) {
        case tagnew:
            // The new card opens in an instance of its own, so this one keeps its card and unsaved
            // changes.
            if (misc != nullptr) misc->runinstance("/ecc", "");
            break;
        case tagopen:
            opencard();
            break;
        case tagsaveas:
            savecard();
            break;
        case taginformation:
            showinformation();
            break;
        case tagsettings:
            settingsdialog();
            break;
        case tagprotect:
            protect(surface);
            break;
        case tagcompression:
            // Affects pictures stored from now on: storecore reads the flag as it adds one, and
            // cores already in the card are left as they are.
            automaticcompression = !automaticcompression;
            break;
        case tagmusicopen:
            openmusic();
            break;
        case tagmusicremove:
            removemusic();
            break;
        case tagadd:
            addfromfile();
            break;
        case tagaddtext:
            addtext(menux, menuy);
            break;
        case tagweblink:
            editlink();
            break;
        case tagduplicate:
            duplicate();
            break;
        case tagremove:
            remove(true);
            break;
        case tagtotop:
            bringtotop();
            break;
        case tagtobottom:
            sendtobottom();
            break;
        case tagbackground:
            setasbackground();
            break;
        case tagplay:
            // Switches between 0 and 1, and a value other than those also returns to 0. Both flags
            // are set so that sound and picture follow the change.
            playstate = playstate == 0 ? 1 : 0;
            musicpending = repaintpending = true;
            break;
        case tagprint:
            if (misc != nullptr) misc->printobject(this, this);
            break;
        case tagedit:
            // The ordinary program opens this card program for editing.
            if (!editing && !isprotected() && misc != nullptr) {
                // The program's own file name is handed over as the card to open, and this
                // instance is then asked to quit, leaving the card in one window.
                misc->runinstance("/ecc", exename);
                requestquit();
            }
            break;
        case tagabout:
            if (tpg* pg = getpg()) pg->showabout();
            break;
        case tagsystemmenu:
            if (form != nullptr && form->header != nullptr && form->header->head != nullptr)
                form->header->head->showlaunchmenu();
            break;
        case tagexit:
            // A closing run, so that the music file goes and the status tells no failure.
            requestquit();
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::opencard() {
    std::string path = cardfilename, entry;
    // load runs only if the dialog was accepted, and the name is taken over only if load returns
    // true, so a refused file keeps the former name for the next save.
    if (opendialog(surface, cardformats(), cardsfolder(), path, entry, "") && load(path)) cardfilename = path;
}

void telectroniccard::savecard() {
    std::string path = cardfilename, entry;
    if (savefiledialog(surface, cardformats(), cardsfolder(), path, entry, "")) saveas(path);
}

void telectroniccard::openmusic() {
    std::string path = mediafilename;
    if (!openmusicdialog(surface, path)) return;
    // Shared by the music, picture, cursor and icon dialogs, so they start from the file last
    // chosen in one of them.
    mediafilename = path;
    loadmusic(path);
}

void telectroniccard::removemusic() {
    tmisc* misc = getmisc();
    if (card->get("sound").empty() || misc == nullptr || !misc->askyescancel(surface, escapemarkup("Remove music?")))
        return;
    card->set("sound", "");
    musicpending = true;
}

void telectroniccard::addfromfile() {
    std::string path = mediafilename;
    if (!openpicturedialogin(surface, nullptr, makerfolder("Files\\Animations\\"), path)) return;
    mediafilename = path;
    // The empty data makes addanimation read the file itself, and true lets it show its own
    // errors.
    addanimation(menux, menuy, true, "", path);
}

void telectroniccard::hostrequest(const std::string& text) {
    try {
        if (!editing) return;
        tdynamictext request;
        request.settext(text);
        const std::string file = trim(request.get("open"));
        // Only a drive path may pass. Another text would reach addanimation as a core number, so a
        // request of 3 would add a second item on core 3.
        if (isfullname(file)) addanimation(0, 0, true, "", file);
    } catch (...) {
        swallowed();
    }
}

// The value goes into the page as it is, so callers must pass finished markup or plain numbers.
std::string telectroniccard::cardinforow(const std::string& label, const std::string& value) {
    return "<arrow>" + captiontext(label) + "<tabto width=50%>" + value + "<br>" + crlf;
}

std::string telectroniccard::informationrows() {
    std::string program, error;
    // The size is found by building the complete program in memory, which also stores the table in
    // card through writeitems. A failed build shows as 0.
    const int64_t size = buildprogram(program, error) ? int64_t(program.size()) : 0;
    const plat::rect window = form != nullptr ? form->bounds() : plat::rect{};
    int shown = 0, linked = 0;
    std::set<int> distinct;
    for (const tcarditem& item : items) {
        const tcardcore& core = cores[size_t(item.core)];
        // Unused slots, and items whose picture is not loaded, are left out of the three counts.
        if (!item.used || core.image == nullptr || core.image->empty()) continue;
        ++shown;
        distinct.insert(item.core);
        if (!item.link.empty()) ++linked;
    }
    std::string animations = std::to_string(shown);
    // Five items on three cores read 5 (3 unique); without sharing the bracket is left out.
    if (int(distinct.size()) != shown) animations += " (" + std::to_string(distinct.size()) + " " + "unique" + ")";
    return cardinforow("size", tmisc::mbtext(true, size * fixedone)) +
           cardinforow("dimensions", std::to_string(window.bottom - window.top) + "h x " +
                                         std::to_string(window.right - window.left) + "w") +
           cardinforow("animations", animations) + cardinforow("web links", std::to_string(linked));
}

void telectroniccard::showinformation() {
    try {
        tmisc* misc = getmisc();
        if (!editing || misc == nullptr) return;
        std::string link;
        misc->showinfopagelink(surface, informationrows(), link, true, "http://*/icon.ico",
                               captiontext("card information"));
    } catch (...) {
        swallowed();
    }
}

// Draws the card as a single page: page 0 is filled, and another page number returns false.
bool telectroniccard::printpage(plat::bitmap* bitmap, int32_t, int32_t& page, int32_t) {
    if (bitmap == nullptr || page != 0 || surface == nullptr) return false;
    // Put back below the try block, so an exception while painting cannot lose the selection.
    const int keep = selected;
    try {
        const int width = std::max(surface->width, 1), height = std::max(surface->height, 1);
        const int cw = std::max(surface->clientwidth(), 1), ch = std::max(surface->clientheight(), 1);
        if (!bitmap->setsize(width, height)) return false;
        selected = -1; // the editing marks are not printed
        plat::canvas out(*bitmap);
        paintframe(out);
        // The card gets a bitmap of its own so that paintcard can draw without the frame's offset.
        // The result is then placed inside the frame, at 52,52 for a frame size of 52.
        plat::bitmap cardpicture(cw, ch);
        plat::canvas inner(cardpicture);
        paintcard(surface, inner);
        const int frame = framesize();
        out.draw(frame, frame, cardpicture);
    } catch (...) {
        swallowed();
    }
    selected = keep;
    return true;
}

} // namespace tolvex
