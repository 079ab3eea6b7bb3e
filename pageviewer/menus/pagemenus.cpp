// The viewer's three pop-up menus: the page menu, the marker menu that replaces it while text is
// selected on a page with editing markings, and the page options menu. Each is built as a list
// of entries, shown at the mouse cursor, and the picked tag carried out.
#include "pageviewer/viewer/pageviewer.h"

#include "pageviewer/viewer/tabbedviewers.h"

#include "core/diag/swallowed.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/pagewindows.h"
#include "core/services/proxysettings.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "pageviewer/commands/commandrule.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/systemimages.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// The bar parts the two halves of the hint string; the entries pass it on whole, and
// popmenuentries runs it through hinttext before it reaches the menu.
const char hinta[] = "Go back to editing Main Menu | This option will not appear in the final standalone document";
const char hintb[] = "Tick: Show editing markers | To modify markings select required text and right click for "
                     "markings menu";
const char hintc[] = "Select option to mark selection | Select again to remove marker";

// Looks the name up in the system image list and returns its animation text. A missing list or an
// unknown name gives an empty string, so the entry simply appears without an icon.
std::string iconnamed(const char* name) {
    tsystemimages* images = getsystemimages();
    const int at = images ? images->indexof(name) : -1;
    return at >= 0 ? images->animationtext(at) : std::string();
}

bool copytext(const std::string& text) {
    return plat::win::setclipboardtext(text);
}

} // namespace

// Appends one entry, passing the caption through captiontext first. The tag is what ties the entry
// to its case in the matching action method, so a tag changed in a builder must be changed there
// too. A negative checked value means the entry has no tick state, while 0 means it can be ticked
// but is not.
void tpageviewer::addmenuentry(std::vector<tmenuentry>& out, const std::string& caption, int32_t tag,
                               const std::string& hint, bool enabled, const std::string& shortcut, int checked) {
    tmenuentry e;
    e.caption = captiontext(caption);
    e.tag = tag;
    e.hint = hint;
    e.enabled = enabled;
    e.shortcut = shortcut;
    e.checked = checked;
    out.push_back(e);
}

void tpageviewer::addmenuseparator(std::vector<tmenuentry>& out) {
    tmenuentry e;
    e.separator = true;
    out.push_back(e);
}

// Writes the list as plain text, one line per entry, with "-" for a separator. An enabled entry
// with stored caption "reload", tag 1002, no shortcut, hint "Reload" and a negative checked value
// becomes "reload|1002|on||Reload". An entry with a tick state gains "|[x]" or "|[ ]" at the end.
std::string tpageviewer::dumpmenu(const std::vector<tmenuentry>& entries) {
    std::string out;
    for (const tmenuentry& e : entries) {
        if (e.separator) {
            out += "-\n";
            continue;
        }
        out += e.caption + "|" + std::to_string(e.tag) + "|" + (e.enabled ? "on" : "off") + "|" + e.shortcut + "|" +
               e.hint + (e.checked >= 0 ? (e.checked ? "|[x]" : "|[ ]") : "") + "\n";
    }
    return out;
}

// Rebuilds the page menu from the viewer's present state: the link and image under the mouse, the
// selection and the option flags. Entries that make no sense at the moment are either left out or
// added disabled. The tags are carried out by pagemenuaction, and 0 must stay unused because
// runmenu reads it as no choice.
void tpageviewer::pagemenuentries(std::vector<tmenuentry>& out) {
    out.clear();
    const std::string& l = hoverlink;
    tbitmapenhanced* image = imageforaddress(hoverimage);
    const bool selection = hasselection();
    // Preset 12 has a menu of its own, and the return at the end of this block keeps the ordinary
    // entries out. The exe flags decide which of its entries are offered.
    if (preset == 12) {
        if (packedpayload.empty()) addmenuentry(out, "main menu", 1105, hinta);
        addmenuentry(out, "back", 1103, "Previous page", canback());
        addmenuentry(out, "reload", 1002, "Reload");
        if (!startfile.empty()) addmenuentry(out, "home", 1106, "Home");
        if (exeindex) addmenuentry(out, "index", 1107, "Root folder");
        // Passing 0 rather than leaving the argument out keeps this a tick entry even while full
        // screen is off.
        if (exesize) addmenuentry(out, "full screen", 1104, "Full screen", true, "", packedfullscreen ? 1 : 0);
        if (exemsg && hasmessageslot()) addmenuentry(out, "write message...", 1102, "Customise message");
        if (exeprint)
            addmenuentry(out, image ? "print image..." : "print content...", 560, "Print", printable != 0, "CTRL+X");
        if (exesave && !source.empty()) addmenuentry(out, "save as...", 1101, "Save to disk");
        if (exeexport) addmenuentry(out, "export...", 1108, "Save document contents to disk");
        addmenuentry(out, "find...", 1001, "Find text", true, "CTRL+F");
        if (execopy) {
            if (image) addmenuentry(out, "copy image", 504, "Copy image to clipboard");
            if (!l.empty()) addmenuentry(out, "copy url", 501, "Copy url to clipboard");
            if (selection) addmenuentry(out, "copy selection", 502, "Copy selected text to clipboard");
            addmenuentry(out, "copy all", 503, "Copy all text to clipboard");
            addmenuentry(out, "select all", 601, "Select entire page");
            // Kept in the menu but disabled when nothing is selected, unlike "copy selection",
            // which is left out altogether.
            addmenuentry(out, "unselect all", 602, "Unselect entire page", selection);
        }
        addmenuentry(out, "stop", 1109, "Stop animations and sounds");
        addmenuseparator(out);
        addmenuentry(out, "exit", 1111, "Close");
        return;
    }
    // A nonzero briefmenu drops each entry guarded by !b. With no selection, printing, bookmarks
    // or proxy on offer, what remains is "copy all", "select all" and a disabled "unselect all",
    // with no separators.
    const bool b = briefmenu != 0;
    // Kind 0 stands for no link under the mouse, so addresskind is not asked about an empty
    // address and the later tests can rely on the number alone.
    const int lkind = l.empty() ? 0 : addresskind(l);
    if (!b && !loading) addmenuentry(out, "reload", 1002, "Reload");
    if (!b && loading) addmenuentry(out, "stop", 1003, "Stop");
    if (!b && openall && showtoolbar && tabhost != nullptr)
        addmenuentry(out, "open in new page", 850, "Open link in a new page", !l.empty());
    if (!b) addmenuentry(out, "open in new window", 860, "Open link in a new window", !l.empty());
    if (!b) addmenuentry(out, "new window", 861, "Open new window");
    // From a page of the network, only network links: not paths the page named on this computer.
    if (!b && !l.empty() && lkind != 1 && (pageorigin != originoutside || lkind == 3))
        addmenuentry(out, "run link", 851, "Open link using system resource");
    if (!b && offeraddress && openall && showtoolbar) addmenuentry(out, "new address...", 801, "Type address to view");
    // Needs a link whose kind is not 1 and whose address ends in a file name, since the link
    // itself is what gets handed to the statistics report.
    if (!b && lkind != 0 && lkind != 1 && !addressfilename(l).empty())
        addmenuentry(out, "log statistics", 1005, "View link in log statistics report");
    if (offerbookmarks && showtoolbar) addmenuentry(out, "bookmarks...", 822, "Show Bookmarks");
    if (printable != 0) addmenuentry(out, image ? "print image..." : "print content...", 560, "Print", true, "CTRL+X");
    // Offered when the mouse is not over a link and there is page source to save.
    if (!b && !source.empty() && l.empty()) addmenuentry(out, "save page...", 532, "Save page to disk");
    if (!b && image != nullptr) addmenuentry(out, "save image...", 530, "Save image to disk");
    if (!b && hasimages())
        addmenuentry(out, "save all images...", 531, "Save images to disk");
    // The separator depends on something standing above it; a brief menu may have added nothing
    // yet, and would otherwise open with a bare line.
    if (!out.empty()) addmenuseparator(out);
    if (!b && offerhome && showtoolbar) {
        addmenuentry(out, "home", 901, "Home", true, "CTRL+H");
        addmenuseparator(out);
    }
    if (!b) addmenuentry(out, "find...", 1001, "Find text", true, "CTRL+F");
    if (!b) addmenuentry(out, "copy page url", 506, "Copy page url to clipboard", !currentaddressvalue.empty());
    if (!b && !l.empty()) addmenuentry(out, "copy url", 501, "Copy url to clipboard");
    if (!b && hasexternallinks()) addmenuentry(out, "copy all urls", 511, "Copy all urls to clipboard");
    if (!b && image != nullptr) addmenuentry(out, "copy image", 504, "Copy image to clipboard");
    // Cells exist as a separate choice when the image has more than one frame; a single-frame
    // image gets just "copy image".
    if (!b && image != nullptr && image->info.frames > 1)
        addmenuentry(out, "copy image cells", 505, "Copy image cells to clipboard");
    if (selection) addmenuentry(out, "copy selection", 502, "Copy selected text to clipboard");
    if (!b && showtoolbar && !history.empty()) addmenuentry(out, "copy history", 550, "Copy history to clipboard");
    addmenuentry(out, "copy all", 503, "Copy all text to clipboard");
    addmenuentry(out, "select all", 601, "Select entire page");
    addmenuentry(out, "unselect all", 602, "Unselect entire page", selection);
    if (!b) {
        addmenuentry(out, "print &markers", 13, "Tick: Show print related guides and information", true, "",
                     printmarkers);
        addmenuentry(out, "Editing markers", 14, hintb, true, "", editingmarkers);
    }
    if (offerproxy) addmenuentry(out, "proxy...", 880, "Proxy settings", true, "CTRL+P");
    if (!b) {
        addmenuseparator(out);
        addmenuentry(out, "properties...", 701, "Show object properties", canshowproperties(), "CTRL+I");
    }
}

// Builds the marker menu, whose tags are a numbering of their own. For example 601 means "unmark"
// here but "select all" in the page menu, so a tag must go to the action method of the menu it
// came from.
void tpageviewer::markermenuentries(std::vector<tmenuentry>& out) {
    out.clear();
    // The eight marker kinds take tags 500 to 507, and markermenuaction gets the kind back by
    // subtracting 500. Kind 0 is set apart from the others by a separator. The loop bound and that
    // range test must change together.
    for (int k = 0; k < 8; ++k) {
        tmenuentry e;
        e.caption = markerkinds[k].name;
        e.tag = 500 + k;
        e.hint = hintc;
        out.push_back(e);
        if (k == 0) addmenuseparator(out);
    }
    addmenuseparator(out);
    addmenuentry(out, "edit common notes...", 621, "Edit common notes file");
    addmenuentry(out, "copy markings", 800, "Copy all markings to clipboard");
    addmenuentry(out, "paste markings...", 801, "Paste all markings from clipboard");
    std::string path;
    // The result of markingspath serves as the enabled flag; the path it fills in is not kept, and
    // the action asks for it again.
    addmenuentry(out, "markings folder", 803, "Show markings folder", markingspath(path));
    addmenuseparator(out);
    bool marked = false;
    // One selected item carrying a nonzero mark is enough to enable "unmark", so the scan ends at
    // the first it finds.
    for (size_t i = 0; i < items.count() && !marked; ++i)
        marked = items.itemselected[i] && items.itemmarks[i] != 0;
    const bool selection = hasselection();
    addmenuentry(out, "unmark", 601, "Unmark selection", marked);
    addmenuentry(out, "unmark all", 602, "Unmark all");
    addmenuentry(out, "find...", 1001, "Find text");
    if (selection) addmenuentry(out, "copy selection", 700, "Copy selected text to clipboard");
    addmenuentry(out, "select all", 701, "Select entire page");
    addmenuentry(out, "unselect all", 702, "Unselect entire page", selection);
}

// Builds the options menu. The first three entries show a state and flip it; the next three are
// one-way commands, disabled once they have nothing left to do.
void tpageviewer::optionsmenuentries(std::vector<tmenuentry>& out) {
    out.clear();
    addmenuentry(out, "show images", 100, "Show page images", true, "", showimages);
    addmenuentry(out, "show colors", 101, "Show page colors", true, "", usepagecolors);
    addmenuentry(out, "play sounds", 112, "Play page sounds", true, "", playsounds);
    addmenuseparator(out);
    addmenuentry(out, "mute sounds", 102, "Mute all sounds", !muted);
    addmenuentry(out, "stop animations", 103, "Stop all animations", !stilled);
    // Stays enabled until both flags are set: with sounds muted but animations still running, it
    // can still stop the animations.
    addmenuentry(out, "halt all", 104, "Stop all sounds and animations", !(muted && stilled));
    tpg* pg = getpg();
    if (pg != nullptr && pg->hasvolumecontrol()) {
        addmenuseparator(out);
        addmenuentry(out, "volumes", 130, "Show computer volume controls");
    }
}

// Shows the entries and returns the picked tag, or 0 when there is nothing to show them with or
// the slot is taken. If set, menushown is told of the entries first, and pickmenu then chooses in
// place of the real pop-up. Both come after the checks, so they too need the menus service and a
// form.
int32_t tpageviewer::popentries(const std::vector<tmenuentry>& entries, tpopmenu*& holder) {
    if (getmenus() == nullptr || form == nullptr || holder != nullptr) return 0;
    if (menushown) menushown(entries);
    if (pickmenu) return pickmenu(entries);
    return popmenuentries(form, entries, holder);
}

// Turns the entries into the toolkit's menu text and shows it on the given form, using the slot in
// holder. It works from its parameters and the shared services, not from the page shown. A result
// of 0 covers a missing service, a missing form or a slot already in use.
int32_t tpageviewer::popmenuentries(tvirtualform* form, const std::vector<tmenuentry>& entries, tpopmenu*& holder) {
    tmenus* menus = getmenus();
    if (menus == nullptr || form == nullptr || holder != nullptr) return 0;
    std::string menu;
    const std::string tick = iconnamed("*tick*"), bullet = iconnamed("*bullet*");
    for (const tmenuentry& e : entries) {
        if (e.separator) {
            menus->addsep(menu);
            continue;
        }
        // An icon is drawn for a checked value of exactly 1. Tags 100 to 112, the range the
        // options menu uses for its toggles, get the bullet, and others get the tick: 101 shows a
        // bullet, 13 a tick.
        const std::string icon = e.checked == 1 ? (e.tag >= 100 && e.tag <= 112 ? bullet : tick) : "";
        menus->additem(menu, e.caption, icon, tolvex::hinttext(e.hint), e.shortcut, e.tag, e.enabled);
    }
    return popupmenutext(form, holder, menu);
}

// Each menu keeps its pop-up slot: a second opening while it shows is refused.
template <class Build, class Act> void tpageviewer::runmenu(tpopmenu*& holder, Build build, Act act) {
    // The holder guards one menu, while menuopening is shared by all three and also covers the
    // time spent building the list and carrying out the choice, when the slot may be empty.
    if (holder != nullptr || menuopening) return;
    menuopening = true;
    setmodal(true);
    // Whatever the build, the pop-up or the action throws is caught here, so that the two resets
    // below still run. Left set, menuopening would refuse every later menu.
    try {
        std::vector<tmenuentry> entries;
        (this->*build)(entries);
        const int32_t tag = popentries(entries, holder);
        // The slot is emptied before the action runs, so an action does not find a finished pop-up
        // in it.
        holder = nullptr;
        // Picking from the menu counts as input, so the time is renewed when it closes, even if
        // nothing was chosen.
        lastinput = tickms();
        // The action runs while the viewer is still modal and menuopening is still set, so a
        // dialog it opens cannot lead to a second menu.
        if (tag != 0) (this->*act)(tag);
    } catch (...) {
        swallowed();
    }
    setmodal(false);
    menuopening = false;
}

void tpageviewer::pagemenu() {
    // Tested here as well as in runmenu because the marker menu uses another slot, and runmenu
    // would then not look at pagepop.
    if (pagepop != nullptr || menuopening) return;
    if (canshowmarkermenu()) {
        markermenu();
        return;
    }
    runmenu(pagepop, &tpageviewer::pagemenuentries, &tpageviewer::pagemenuaction);
}

// Checks for itself that markings are available, so it can be called directly as well as from
// pagemenu.
void tpageviewer::markermenu() {
    if (!markingsavailable()) return;
    runmenu(markerpop, &tpageviewer::markermenuentries, &tpageviewer::markermenuaction);
}

void tpageviewer::optionsmenu() {
    runmenu(optionspop, &tpageviewer::optionsmenuentries, &tpageviewer::optionsmenuaction);
}

void tpageviewer::reloadpage() {
    navigate(currentaddressvalue);
}

// Carries out a tag from pagemenuentries, for both the preset 12 menu and the ordinary one. It
// reads the link and image under the mouse again from the viewer's fields, as the menu hands back
// nothing but the tag.
void tpageviewer::pagemenuaction(int32_t tag) {
    std::string full, error;
    tmisc* misc = getmisc();
    tbitmapenhanced* image = imageforaddress(hoverimage);
    switch (tag) {
    case 1105:
        navigate("http://*/pmenu.html");
        break;
    case 1103:
        back();
        break;
    case 1002:
        reloadpage();
        break;
    case 1106:
        navigate("http://*/internalfolder/" + startfile);
        break;
    case 1107:
        navigate("http://*/internalfolder/");
        break;
    case 1104:
        if (tpg* pg = getpg()) {
            // Flipped inside the null test, so the tick in the menu changes only together with the
            // request.
            packedfullscreen = !packedfullscreen;
            pg->fullscreenrequest = packedfullscreen ? 1 : 0;
        }
        break;
    case 560:
        if (misc != nullptr) {
            if (image != nullptr) {
                misc->printobject(this, image);
            } else {
                // The scroll position is read before printing and put back afterwards, so the
                // reader stays at the same place on the page.
                const int32_t y = vscrollpos();
                printcontent();
                if (vscroll != nullptr) setscroll(vscroll, y);
            }
        }
        break;
    case 1001:
        findtext();
        break;
    case 504:
    case 505:
        if (image == nullptr || !plat::win::setclipboardpicture(*image)) showerror("Task failed");
        break;
    case 501:
        fulladdress(hoverlink, full);
        copytext(full);
        break;
    case 502:
        copytext(selectedtext());
        break;
    case 503:
        copytext(pagetext());
        break;
    case 601:
        selectall();
        repaint();
        break;
    case 602:
        unselectall();
        repaint();
        break;
    case 1109:
        stop();
        // Calling stop() is not all: the two flags are also set, the same pair that "halt all" in
        // the options menu sets.
        muted = stilled = true;
        break;
    case 1101:
        savestandalone();
        break;
    case 1108:
        exportfiles();
        break;
    case 532:
        savepagedialog();
        break;
    case 530:
        saveimage();
        break;
    case 531:
        saveallimages();
        break;
    case 1111:
        fatalstop();
    case 1003:
        // Raises a flag and returns; nothing is interrupted at this point.
        stoprequested = true;
        break;
    case 860:
        if (preset == 3 && hoverlink.size() >= 15 && lowercase(hoverlink.substr(0, 15)) == "*/internal.html") {
            const std::string program = activeswitch.empty() ? "/program" : activeswitch;
            if (misc != nullptr) misc->runinstance("/help", "~" + program + ":" + hoverlink);
        } else if (!hoverlink.empty() && misc != nullptr) {
            misc->runinstance("/view", hoverlink);
        }
        break;
    case 861:
        if (misc != nullptr) misc->runinstance("/view", "");
        break;
    case 850:
        // The cast gives null both when there is no host and when the host is of another type, so
        // the command then does nothing.
        if (auto* host = dynamic_cast<ttabbedviewers*>(tabhost); host != nullptr && !hoverlink.empty()) {
            fulladdress(hoverlink, full);
            host->newpage(full, true);
        }
        break;
    case 851:
        fulladdress(hoverlink, full);
        if (!full.empty()) shellopen(full, "");
        break;
    case 801: {
        std::string typed;
        // Cancelling the question or leaving the text empty keeps the present page.
        if (inputtext(typed, captiontext("new"), escapemarkup("Type address to view"), captiontext("open"), ""))
            if (!typed.empty()) navigate(typed);
        break;
    }
    case 1005:
        if (misc != nullptr) misc->runinstance("/lstats", hoverlink);
        break;
    case 901:
        navigate(homeaddress);
        break;
    case 506:
        currentaddress(full);
        copytext(full);
        break;
    case 511:
        copytext(linklist());
        break;
    case 550: {
        std::string lines;
        // Each address ends with a line break, the last one included.
        for (const std::string& a : history)
            lines += a + "\r\n";
        copytext(lines);
        break;
    }
    case 13:
    case 14:
        if (tvirtualstorage* storage = getstorage()) {
            // Tag 13 flips storage slot 18 and tag 14 flips slot 19. The new value is worked out
            // from storage, not from printmarkers or editingmarkers, which this method leaves
            // alone, and broadcast follows the write so that it goes out with the new value in
            // place.
            const int slot = tag == 13 ? 18 : 19;
            storage->setbool(slot, storage->getbool(slot) ? 0 : 1);
            storage->broadcast();
        }
        break;
    case 880:
        showproxysettings(this);
        break;
    case 701:
        showproperties();
        break;
    case 822:
        showbookmarks(this, this);
        break;
    default:
        break; // the standalone and saving entries come with their own parts
    }
}

// Carries out a tag from markermenuentries. Marker tags are handled first as a range: 503 toggles
// kind 3. The remaining tags go through the switch.
void tpageviewer::markermenuaction(int32_t tag) {
    std::string error, path;
    if (tag >= 500 && tag < 508) {
        togglemarker(tag - 500);
        return;
    }
    switch (tag) {
    case 621:
        if (commonnotespath(true, path)) shellopen(path, "");
        break;
    case 800:
        if (!copymarkings(error)) showerror(error);
        break;
    case 801:
        if (!pastemarkings(error)) showerror(error);
        break;
    case 803:
        // Cuts the path after its last slash or backslash, so the folder is opened and not the
        // markings file: "C:\notes\page.txt" becomes "C:\notes\".
        if (markingspath(path)) shellopen(path.substr(0, path.find_last_of("\\/") + 1), "");
        break;
    case 601:
        clearmarkings(false);
        break;
    case 602:
        // Clearing the whole document asks first; clearing the selection, with false, does not.
        if (askquery(escapemarkup("Remove all markings from entire document?"))) clearmarkings(true);
        break;
    case 1001:
        findtext();
        break;
    case 700:
        copytext(selectedtext());
        break;
    case 701:
        selectall();
        repaint();
        break;
    case 702:
        unselectall();
        repaint();
        break;
    default:
        break;
    }
}

// Carries out a tag from optionsmenuentries. The three toggles go through their setters, while
// muted and stilled are set directly. No entry here clears those two again.
void tpageviewer::optionsmenuaction(int32_t tag) {
    switch (tag) {
    case 100:
        setshowimages(!showimages);
        break;
    case 101:
        setusepagecolors(!usepagecolors);
        break;
    case 112:
        setplaysounds(!playsounds);
        break;
    case 102:
        muted = true;
        break;
    case 103:
        stilled = true;
        break;
    case 104:
        muted = stilled = true;
        break;
    case 130:
        // Fetched again and tested, since the pointer used while building the menu was not kept.
        if (tpg* pg = getpg()) pg->showvolumecontrol();
        break;
    default:
        break;
    }
}

} // namespace tolvex
