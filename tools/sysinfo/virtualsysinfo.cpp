/*
 * Builds the options and information page and keeps its live parts current. The constructor fills
 * the tabs with viewers, buttons and setting controls, then starts two timers; the control
 * pointers stored by the builders are what runaction later compares with the sender of a click.
 * Report text runs from refresh through buildcontent and buildreport to showcontent, while the
 * last page text and the memory histories stay in the object between runs. One timer watches for a
 * switch of report page, the other updates network captions and enabled states. Pointers to
 * controls and services are tested because creation or lookup may give null.
 */
#include "tools/sysinfo/virtualsysinfo.h"

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/language/language.h"
#include "core/native/makerpages.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/tools/tools.h"
#include "pageviewer/help/helpviewers.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualtext.h"
#include "tools/schemes/virtualschemes.h"

namespace tolvex {

namespace {

constexpr int typeflag = tvirtualstorage::typeflag;
constexpr int typetext = tvirtualstorage::typetext;
constexpr int typeint = tvirtualstorage::typeint;

const char* const pagenote = "\"Realtime Help\" translations implement immediately. \"GUI/Error\" translations "
                             "require Program restart";

// Gives null when the slot is empty or holds another type of service, so callers test the result
// before use.
ttools* toolsservice() {
    return dynamic_cast<ttools*>(toolsslot);
}

// A null control comes back as null and so does a control of another class, which lets the result
// of addchild be passed in unchecked.
template <class T> T* as(tvirtualcontrol* control) {
    return dynamic_cast<T*>(control);
}

} // namespace

// A replaceable function pointer, asked once while buildoptions decides on the unpack button;
// changing it later does not alter a page that is already built.
bool (*tvirtualsysinfo::hassupportfiles)() = &hasfilepacks;

// The body swallows exceptions, so a failure part-way leaves a live page with only some of its
// tabs. The order counts: the builders run before a starting tab is picked, and the timers and the
// first refresh come after the controls they work on.
tvirtualsysinfo::tvirtualsysinfo(tvirtualform* owner) : tvirtualpage(owner) {
    try {
        border = 0;
        placement = placerow;
        fillheight = 1;
        const int64_t now = tickms();
        // Peak times start at the creation of the page; left at 0 they would stand for the zero
        // point of the tick clock.
        for (tmemoryhistory& row : memory)
            row.peaktime = now;
        // The fill covers the whole array first, then the information tab gets its own pace;
        // tabchanged reads the entry of the current tab.
        intervals.fill(int32_t(otherinterval));
        intervals[taginformation] = int32_t(informationinterval);

        tvirtualpages* set = tabs();
        if (set != nullptr) {
            set->border = 0;
            struct tabrow {
                const char* caption;
                const char* hint;
                const char* glyph;
                int kind;
            };
            // Row order must follow the tag constants: the index of a row is compared with them
            // and also indexes tabpages and filled. Moving a row without its tag would put a
            // builder's controls under the wrong caption.
            static const tabrow rows[tabcount] = {
                {"help", "Help Browser", "*help20*", tvirtualpages::kindpage},
                {"information", "Realtime Information", "*info*", tvirtualpages::kindpage},
                {"options", "Program Options", "*options*", tvirtualpages::kindscroll},
                {"user management", "User Management", "*admin*", tvirtualpages::kindscroll},
                {"schemes", "Scheme Management", "*filescheme*", tvirtualpages::kindpage},
                {"translation",
                 "Custom/Primary Translation options. Create custom Program specific translation and/or use "
                 "predefined translation (primary)",
                 "*world32*", tvirtualpages::kindpage},
            };
            // Notes which tabs really hold something; a tab whose page could not be created stays
            // false and is passed over when the starting tab is picked.
            std::array<bool, tabcount> filled{};
            for (int i = 0; i < tabcount; ++i) {
                const tabrow& r = rows[i];
                // The viewers and the scheme manager are tab pages themselves, so they fill the tab.
                tvirtualpage* content = nullptr;
                if (i == taghelp) {
                    // May stay null, in which case the tab is still added, so that the indexes of
                    // the later tabs do not shift, and its button is hidden below.
                    content = helpviewer();
                } else if (i == taginformation) {
                    if (auto* viewer = tpageviewerstatus::create(owner, "", nullptr)) {
                        // buildcontent chooses the text by this tag and not by the index it is
                        // given, so without it the viewer might not get the report.
                        viewer->tag = taginformation;
                        contents[taginformation] = viewer;
                        content = viewer;
                    }
                } else if (i == tagschemes) {
                    content = tvirtualcontrol::create<tvirtualschemes>(owner);
                }
                int slot = -1;
                // Scroll pages start empty and are filled by their builders below; the other kind
                // takes its ready content here, which is null for the translation tab until
                // buildtranslation runs.
                tvirtualpage* page =
                    r.kind == tvirtualpages::kindscroll
                        ? set->addscrollpageex(captiontext(r.caption), builtinicon(r.glyph), true, false,
                                               tolvex::hinttext(r.hint))
                        : set->addpage(captiontext(r.caption), builtinicon(r.glyph), slot, content, r.kind,
                                       tolvex::hinttext(r.hint));
                tabpages[size_t(i)] = page;
                // The page is hidden most of the time: its viewers tick once a second until shown.
                if (auto* viewer = dynamic_cast<tpageviewer*>(content)) viewer->resthidden = true;
                if (page == nullptr) continue;
                if (i == taginformation) page->hinttext = tolvex::hinttext("Realtime Information");
                if (i == taghelp && content == nullptr && page->tabbutton != nullptr)
                    page->tabbutton->setvisible(false);
                if (i == tagoptions) buildoptions(page);
                if (i == tagusers) buildusers(page);
                if (i == tagtranslation) buildtranslation(page);
                // Has to follow the builders, since for tabs without a content page the only sign
                // of success is that the client page now has children.
                filled[size_t(i)] = content != nullptr || page->clientpage()->children->count() > 0;
            }
            // A help viewer may exist even if the program has no help of its own, so the page and
            // its button are hidden here whatever was created above.
            if (!hasprogramhelp() && tabpages[0] != nullptr) {
                tabpages[0]->setvisible(false);
                if (tabpages[0]->tabbutton != nullptr) tabpages[0]->tabbutton->setvisible(false);
            }
            // The first tab that holds something and is offered.
            for (int i = 0; i < tabcount; ++i) {
                // A tab counts if it was created, holds something and its button is not hidden.
                // With help hidden, for example, the search moves from index 0 to the information
                // tab, provided its viewer was made.
                tvirtualpage* page = tabpages[size_t(i)];
                if (page == nullptr || !filled[size_t(i)]) continue;
                if (page->tabbutton != nullptr && !page->tabbutton->visible) continue;
                set->setpageindex(i);
                break;
            }
            // Attached after setpageindex, so the choice of the first tab does not call tabchanged
            // from here; the constructor calls it itself as its last step.
            set->onpagechange = notifyof<&tvirtualsysinfo::tabchanged>(this);
        }
        // A starting pace only; the tabchanged call at the end replaces it with the interval of
        // the tab that was picked.
        settimer(informationinterval);
        if (tmt* timers = gettimers()) {
            // Times are fixed-point milliseconds, so 500 * msfixed is half a second and 100 *
            // msfixed a tenth. Both callbacks are bound to this object, so the handles are kept
            // for the destructor.
            networktimer = timers->addtimer(true, notifyof<&tvirtualsysinfo::updatenetworkstatus>(this), 500 * msfixed);
            watchtimer = timers->addtimer(true, notifyof<&tvirtualsysinfo::watchreportpage>(this), 100 * msfixed);
        }
        // Forced because the page need not be showing yet: an unforced refresh would return at
        // once and leave the report empty until a later tick.
        refresh(true);
        tabchanged(nullptr);
    } catch (...) {
        swallowed();
    }
}

// The timers go before teardown because their callbacks point at this object and use its controls;
// a call after that point would reach controls that are gone.
tvirtualsysinfo::~tvirtualsysinfo() {
    try {
        if (tmt* timers = gettimers()) {
            timers->removetimer(networktimer);
            timers->removetimer(watchtimer);
        }
        teardown();
    } catch (...) {
        swallowed();
    }
}

// Reads from the tab set if there is one and from the page otherwise. setcaption makes the same
// choice, and the two must stay alike or a caption that was set would not be the one returned.
std::string tvirtualsysinfo::caption() const {
    return tabset != nullptr ? tabset->caption() : tvirtualpage::caption();
}

void tvirtualsysinfo::setcaption(const std::string& text) {
    if (tabset != nullptr)
        tabset->setcaption(text);
    else
        tvirtualpage::setcaption(text);
}

// Returns null when the program itself runs under "/help" or when no help can be resolved. The
// switch is tested first, so resolvehelp is not called at all in that case.
tvirtualpage* tvirtualsysinfo::helpviewer() {
    std::string program, help, title, topic;
    if (activeswitch == "/help" || !resolvehelp(program, help, title, topic, true)) return nullptr;
    return tpageviewerhelp::create(form, title, help, nullptr);
}

// Lays out three groups of buttons, each a small title with a grid below it. All buttons share one
// click handler, so each button's member is what tells runaction which one was pressed; a new
// button needs both a member and a branch there.
void tvirtualsysinfo::buildoptions(tvirtualpage* tab) {
    if (tab == nullptr) return;
    tvirtualpage* page = tab->clientpage();
    const tnotifyevent click = notifyof<&tvirtualsysinfo::linkclicked>(this);
    // Returns the grid and not the title, since the buttons go into the grid; a null grid is
    // passed on and makes button return null too.
    const auto title = [&](const char* caption, const char* hint, int gap) {
        tvirtualcontrol* t = page->addchild("titlesmall", captiontext(caption), {}, placerow,
                                            hint != nullptr ? tolvex::hinttext(hint) : std::string());
        if (t != nullptr) t->topgap = gap;
        tvirtualcontrol* grid = page->addchild("grid", "", {}, placerow);
        if (grid != nullptr) {
            grid->border = 0;
            grid->margin = 5;
        }
        return grid;
    };
    const auto button = [&](tvirtualcontrol* grid, const std::string& caption, const std::string& hint,
                            const char* glyph) -> tvirtualbutton* {
        if (grid == nullptr) return nullptr;
        return as<tvirtualbutton>(grid->addchild("button", caption, click, placeleft, hint, builtinicon(glyph)));
    };
    tvirtualcontrol* options = title("options", nullptr, 0);
    systemmenu = button(options, captiontext("system menu"), tolvex::hinttext("Show system menu"), "*startmenu32*");
    about = button(options, captiontext("about"), tolvex::hinttext("About"), "*info*");
    // Decided once at build time: if the program may not start another copy, no button is made and
    // the member is not assigned here.
    if (canrunnewinstance())
        newinstance = button(options, captiontext("new instance"), tolvex::hinttext("Run another copy of Program"),
                             "*new*");
    webpanel = button(options, captiontext("web panel"), tolvex::hinttext("Show program \"Web Panel\" page"),
                      "*world32*");
    servicesmap = button(options, captiontext("local services map"),
                         tolvex::hinttext("Show \"Local Services Map\" page"), "*nav*");
    // An installed program gets neither of these two buttons; one that is not installed gets the
    // unpack button only if it carries support files.
    if (!isinstalled) {
        createcopy = button(options, captiontext("create copy..."),
                            tolvex::hinttext("Create copy of program with unique options/settings/appearance and "
                                             "automatic portable mode"),
                            "*saveas*");
        if (hassupportfiles())
            unpack = button(options, captiontext("unpack..."),
                            tolvex::hinttext("Unpack included support resources (schemes, cursors...) automatically "
                                             "to their specific support folders | Important Note: Initially "
                                             "performed on program's first run"),
                            "*setup*");
    }
    closebutton = button(options, captiontext("close"), tolvex::hinttext("Shutdown Program"), "*close*");

    tvirtualcontrol* internet = title("internet", "Orvel Vavuzeruvuz/Program specific websites", 5);
    website = button(internet, captiontext("website"), tolvex::hinttext("Product website") + " - " + makerpageaddress(2),
                     "*world32*");
    contact = button(internet, captiontext("contact"), tolvex::hinttext("Contact page") + " - " + makerpageaddress(1),
                     "*world32*");
    company = button(internet, captiontext("orvel vavuzeruvuz"),
                     tolvex::hinttext("Company website") + " - " + makerpageaddress(0), "*orvel*");

    tvirtualcontrol* window = title("window", "Window options", 5);
    centerbutton = button(window, captiontext("center"), tolvex::hinttext("Center Window in work area"), "*desktop*");
    enlarge = button(window, captiontext("enlarge"), tolvex::hinttext("Increase Window width/height"), "*upone*");
    shrink = button(window, captiontext("shrink"), tolvex::hinttext("Decrease Window width/height"), "*upone*");
    original = button(window, captiontext("original"), tolvex::hinttext("Restore original Window width/height"),
                      "*undo*");
    // The order must match the number table in runaction, because the two are joined by index
    // alone: button 2 reads "580x560" and runaction sizes the window to 580 by 560.
    const char* const sizes[4] = {"800x600", "640x480", "580x560", "400x400"};
    for (size_t i = 0; i < 4; ++i)
        sizebuttons[i] =
            button(window, sizes[i], tolvex::hinttext(std::string("Size Window to ") + sizes[i]), "*desktop*");
}

// Adds the network settings, the general settings and the boxes for fonts and sizes. Most controls
// get only a storage slot and no click handler; the members kept here are those that
// updatenetworkstatus or runaction needs later.
void tvirtualsysinfo::buildusers(tvirtualpage* tab) {
    if (tab == nullptr) return;
    tvirtualpage* page = tab->clientpage();
    const tnotifyevent click = notifyof<&tvirtualsysinfo::linkclicked>(this);
    if (tvirtualcontrol* title = page->addchild("titlesmall", captiontext("network options"), {}, placerow)) {
        serviceslink = as<tvirtualbutton>(title->addlinkright(captiontext("local services map"), builtinicon("*nav*"),
                                                              click,
                                                              tolvex::hinttext("Show \"Local Services Map\" page")));
        weblink = as<tvirtualbutton>(title->addlinkright(captiontext("web panel"), builtinicon("*world32*"), click,
                                                         tolvex::hinttext("Show program \"Web Panel\" page")));
    }
    // The second argument is the storage slot of the setting. It must agree with other readers of
    // that slot, such as updatenetworkstatus, which asks for 124 to see whether the services map
    // is on.
    const auto tick = [&](const std::string& caption, int slot, const char* hint) {
        return as<tvirtualtick>(
            page->addsettingchild("tick", caption, "", "", typeflag, slot, {}, placerow, tolvex::hinttext(hint)));
    };
    printerstick = tick(captiontext("virtual printers"), 123,
                        "Bullet: Maintain list of available intranet virtual printers for this computer");
    // Under the "/pserver" switch this setting is shown but cannot be changed. updatenetworkstatus
    // leaves this tick alone, so it stays disabled.
    if (printerstick != nullptr && activeswitch == "/pserver") printerstick->setenabled(false);
    printertick = tick(captiontext("virtual printer"), 122,
                       "Bullet: List program as a virtual printer and accept virtual print requests");
    webpaneltick = tick(captiontext("web panel"), 121, "Bullet: Enable built-in web services");
    // The "#" is a placeholder; updatenetworkstatus writes the real caption with its status the
    // first time it runs while the page is showing.
    servicesmaptick = tick("#", 124,
                           "Bullet: Automatically list program on the Orvel Vavuzeruvuz' Local Services Map intranet "
                           "server");
    page->addchild("titlesmall", captiontext("general settings"), {}, placerow);
    tick(captiontext("realtime help"), 120,
         "Bullet: Display Realtime Help bar (top of program). Hover cursor over any section of program for easy, "
         "specific and instant Help");
    if (tvirtualtick* t = tick(captiontext("automatic startup"), 95, "Bullet: Automatic program run upon computer "
                                                                     "startup"))
        t->setenabled(canautostart());
    tick(captiontext("start minimised"), 98, "Bullet: Run program hidden (minimised)");
    if (tvirtualtick* t = tick(captiontext("display") + " " + captiontext("splash screen"), 99,
                               "Bullet: Display splash screen on program startup"))
        t->setenabled(hasprogramoptions());
    tick(captiontext("system tray"), 96,
         "Bullet: Display program icon in system tray (usually bottom right of screen), default Taskbar");
    tick(captiontext("on top"), 97, "Bullet: Program on top");
    tick(captiontext("rounded"), 90, "Bullet: Rounded corners on Graphical User Interface and controls");
    tick(captiontext("borders"), 7, "Bullet: Border on Controls");
    tick(captiontext("soft close dialog windows"), 113,
         "Bullet: Native dialog Windows automatically close on outside click");
    tick(captiontext("enhanced"), 109, "Bullet: Shaded title display on program/dialog Window");
    tick(captiontext("window category button"), 129, "Bullet: Show window category button");
    tick(captiontext("safe area"), 117, "Bullet: Always on screen, ensuring accessibility/visibility");
    tick(captiontext("fast resize/move"), 118, "Bullet: Efficient, clean, fast display during Window resize/move "
                                               "operation");
    tick(captiontext("balanced resize"), 119, "Bullet: Equal vertical/horizontal adjustment");
    tick(captiontext("compact"), 114, "Bullet: Compact GUI. No Bullet: Standard GUI");
    tick(captiontext("flicker free painting"), 115, "Bullet: Flicker free, smooth painting via internal buffers");
    // The tick exists only if an animated icon was present when the page was built; one that
    // appears later does not add it.
    if (tpg* pg = getpg(); pg != nullptr && pg->animatedicon != nullptr)
        tick(captiontext("animate icon"), 116, "Bullet: Display icon animation");
    // Appended to the font hints before hinttext sees them, so hint and suffix go through it as
    // one string; a change here changes the text of all five.
    const std::string restore = " To restore default, clear text box (press \"delete\" key) and click \"Apply\" button";
    // Creates one setting box; type says whether the slot is handled as text or as a number, and
    // items is empty for boxes without a fixed list.
    const auto box = [&](const char* keyword, const std::string& caption, int slot, int type, const std::string& hint,
                         const std::string& items) {
        // The items text begins with its separator.
        return page->addsettingchild(keyword, caption, "", "", type, slot, {}, placerow, tolvex::hinttext(hint), items);
    };
    box("fonts", captiontext("font name"), 130, typetext, "Standard font for entire program." + restore, "");
    box("fonts", captiontext("font name") + " " + captiontext("Title"), 330, typetext, "Title text font." + restore, "");
    box("fonts", captiontext("plain text font name"), 125, typetext, "Plain text font." + restore, "");
    box("fonts", captiontext("web page font name"), 126, typetext, "Web page font." + restore, "");
    box("fontsize", captiontext("font size"), 16, typeint,
        "Font size of standard and title for entire program." + restore, "");
    std::string numbers;
    tmisc::numberlist(1, 50, numbers, ',');
    box("droplist", captiontext("Main Scrollbar Size"), 6, typeint,
        "Size of page scrollbars. Type size or select from dropdown list",
        ",8,12,16,20 - " + captiontext("Default") + ",24,32,48,64,72,96,128");
    box("droplist", captiontext("Scrollbar Size"), 15, typeint,
        "Size of control scrollbars (list/dropdown list/text box controls). Type size or select from dropdown list",
        ",8,12,16 - " + captiontext("Default") + ",20,24,32,48,64,72,96,128");
    box("droplist", captiontext("wheel speed"), 8, typeint,
        "Adjust mouse wheel speed - 1=normal, 50=fastest. Type size or select from dropdown list",
        "," + numbers);
    // Emptied before it is used again, so the 1 to 50 list of the wheel speed cannot end up in
    // front of the 1 to 500 list if numberlist appends.
    numbers.clear();
    tmisc::numberlist(1, 500, numbers, ',');
    box("droplist", escapemarkup("Print # rows/page for listboxs"), 17, typeint,
        "Adjust listbox per-page-printout capacity", "," + numbers);
    tick(captiontext("print markers"), 18, "Bullet: Show print related guides and information");
    tick(captiontext("editing markers"), 19, "Bullet: Show editing markers");
    page->addchild("cursors", "", {}, placerow);
    page->addchild("colors", "", {}, placerow);
}

// Builds an inner tab set with one split page for the custom and one for the primary translation.
// The button of the outer tab is hidden first, even if the rest fails, which also keeps the
// constructor from choosing this tab as the starting one.
void tvirtualsysinfo::buildtranslation(tvirtualpage* tab) {
    if (tab == nullptr) return;
    if (tab->tabbutton != nullptr) tab->tabbutton->setvisible(false);
    tvirtualpages* inner = tab->tabs();
    if (inner == nullptr) return;
    const tnotifyevent click = notifyof<&tvirtualsysinfo::linkclicked>(this);
    const std::string note = captiontext(pagenote);
    const auto split = [&](const char* caption, const std::string& hint, const std::string& glyph) {
        auto* page = as<tvirtualpagevsplit>(inner->addsplitpage(captiontext(caption), glyph, false, false, false, hint));
        if (page != nullptr) page->setsplitpercent(75);
        return page;
    };
    // Fills both panes of one split page, hands the list and text box back through the references
    // and returns the title grid for the links. If the page or a pane is missing it returns null
    // and leaves both references as they were, so the callers then add no links.
    const auto fill = [&](tvirtualpagevsplit* page, const char* caption, tvirtuallist*& list, tvirtualtextwrap*& text) {
        if (page == nullptr || page->firstpane == nullptr || page->secondpane == nullptr) return (tvirtualcontrol*)nullptr;
        tvirtualcontrol* grid = page->firstpane->clientpage()->addchild("titlegrid", captiontext(caption), {}, placerow);
        list = as<tvirtuallist>(page->firstpane->clientpage()->addchild(
            "list", "", {}, placerow, tolvex::hinttext("Translation overview/statistics"), "TABS:S5,L0,L200"));
        text = as<tvirtualtextwrap>(page->secondpane->clientpage()->addchild(
            "textwrap", captiontext("acknowledgement"), {}, placerow,
            tolvex::hinttext("Author translation accreditation/information")));
        // The text box only displays the acknowledgement, so typing in it is turned off.
        if (text != nullptr) text->readonly = true;
        return grid;
    };
    tvirtualpagevsplit* custom = split("custom translation", tolvex::hinttext("Program specific, user customisable "
                                                                                   "translation"),
                                       builtinicon("*world32*"));
    if (custom != nullptr) customtabbutton = custom->tabbutton;
    if (tvirtualcontrol* grid = fill(custom, "custom translation", customlist, customacknowledgement)) {
        clearlink = as<tvirtuallink>(grid->addlinkright(
            captiontext("clear"), builtinicon("*undo*"), click,
            tolvex::hinttext("Restore \"Custom Translation\" defaults") + "\r\n" + note));
        pastelink = as<tvirtuallink>(grid->addlinkright(
            captiontext("paste"), builtinicon("*paste*"), click,
            tolvex::hinttext("Paste Custom Translation from Clipboard") + "\r\n" + note));
        copylink = as<tvirtuallink>(grid->addlinkright(captiontext("copy"), builtinicon("*copy*"), click,
                                                       tolvex::hinttext("Copy Custom Translation to Clipboard")));
    }
    tvirtualpagevsplit* primary = split(
        "primary translation",
        tolvex::hinttext("Predefined \"Parlavo\" translation - used by all Orvel Vavuzeruvuz' programs"),
        builtinicon("*world32*"));
    if (tvirtualcontrol* grid = fill(primary, "primary translation", primarylist, primaryacknowledgement)) {
        moreinformation = as<tvirtuallink>(grid->addlinkright(
            captiontext("more information"), builtinicon("*world32*"), click,
            tolvex::hinttext("View \"Parlavo\" website in default browser - ") + makerpageaddress(3)));
        changelanguage = as<tvirtuallink>(grid->addlinkright(
            captiontext("change language"), builtinicon("*world32*"), click,
            tolvex::hinttext("View \"Parlavo\" Program. Highlight desired language and close Parlavo. Restart "
                             "current Program to implement changes")));
        if (changelanguage != nullptr) changelanguage->setenabled(false);
    }
}

// Gives -1 when there is no tab set; tabchanged clamps this before it uses the value as an index.
int tvirtualsysinfo::tabindex() const {
    return tabset != nullptr ? tabset->current : -1;
}

void tvirtualsysinfo::tabchanged(tobjectex*) {
    try {
        // Without a tab set the index -1 becomes 0, so the lookup stays inside the array and the
        // pace of the first tab is used.
        const int index = std::clamp(tabindex(), 0, tabcount - 1);
        settimer(intervals[size_t(index)]);
    } catch (...) {
        swallowed();
    }
}

// Null if the viewer could not be created, so callers check before they read its page text.
tpageviewerstatus* tvirtualsysinfo::reportviewer() const {
    return dynamic_cast<tpageviewerstatus*>(contents[taginformation]);
}

void tvirtualsysinfo::tick() {
    try {
        if (isshowing()) refresh(false);
    } catch (...) {
        swallowed();
    }
}

// Makes a switch of report page appear within about a tenth of a second instead of at the next
// regular refresh. If the page goes from "2" to "4", the texts differ and refresh runs;
// buildreport then stores "4", so the next check finds them equal.
void tvirtualsysinfo::watchreportpage(tobjectex*) {
    try {
        tpageviewerstatus* viewer = reportviewer();
        if (viewer == nullptr || !isshowing()) return;
        // The comparison works on a copy, so lastpagetext moves only in buildreport. If refresh
        // skips the viewer because it is not showing, the difference remains and is found again on
        // a later check.
        std::string seen = lastpagetext;
        if (settextifchanged(viewer->ownertext1, seen)) refresh(false);
    } catch (...) {
        swallowed();
    }
}

// With force, each existing content is rebuilt, seen or not. Without it, the page itself must be
// showing, and so must the content, whose periodic entry must also be 0. An exception ends the
// whole pass, not just the current tab.
void tvirtualsysinfo::refresh(bool force) {
    try {
        if (!force && !isshowing()) return;
        for (int i = 0; i < tabcount; ++i) {
            tvirtualcontrol* control = contents[size_t(i)];
            if (control == nullptr) continue;
            if (!force && !(periodic[size_t(i)] == 0 && control->isshowing())) continue;
            // A viewer converts the report's status markup only with this flag.
            if (auto* viewer = dynamic_cast<tpageviewer*>(control)) viewer->generated = true;
            // The text is built before showcontent checks whether the viewer still shows the
            // internal page, so building has its effects on the stored page text and memory
            // histories even if nothing is displayed.
            showcontent(i, buildcontent(control, i));
        }
    } catch (...) {
        swallowed();
    }
}

// The tag of the control overrides the index passed in; the index matters only for a null control.
// Tabs other than information give an empty text.
std::string tvirtualsysinfo::buildcontent(tvirtualcontrol* control, int index) {
    if (control != nullptr) index = control->tag;
    return index == taginformation ? buildreport() : std::string();
}

// Hands the text over in the way the control's class needs; an index out of range or a control of
// another class is ignored.
void tvirtualsysinfo::showcontent(int index, const std::string& text) {
    try {
        if (index < 0 || index >= tabcount) return;
        tvirtualcontrol* control = contents[size_t(index)];
        if (auto* viewer = dynamic_cast<tpageviewer*>(control)) {
            std::string address;
            viewer->address(address);
            // Replaces the page only while the viewer is on the internal address, so a refresh
            // does not overwrite another page opened in it. The pattern has 15 characters; the
            // size test comes first because size() - 15 is unsigned and would wrap for a shorter
            // address, making compare throw.
            if (address.size() >= 15 && address.compare(address.size() - 15, 15, "*/internal.html") == 0)
                viewer->showmarkup(text);
        } else if (auto* list = dynamic_cast<tvirtualbaselist*>(control)) {
            list->settext(text);
        } else if (auto* box = dynamic_cast<tvirtualbasetext*>(control)) {
            box->settext(text);
        }
    } catch (...) {
        swallowed();
    }
}

std::string tvirtualsysinfo::buildreport() {
    try {
        tpageviewerstatus* viewer = reportviewer();
        if (viewer == nullptr) return {};
        // Stored before the snapshot is read, so the page shown and the page remembered are the
        // same text. It also means that a failed reading is not repeated by the tenth-of-a-second
        // check, but waits for the next regular refresh.
        lastpagetext = viewer->ownertext1;
        // The histories are passed by reference and live as long as the page, so the changes in
        // the memory rows are measured against the previous report that wrote them.
        return buildreportpage(reportpageof(lastpagetext), readreportsnapshot(), memory);
    } catch (...) {
        swallowed();
        return {};
    }
}

// Runs twice a second but does nothing while the page is hidden, so captions and enabled states
// can be out of date until the first call after it shows again.
void tvirtualsysinfo::updatenetworkstatus(tobjectex*) {
    try {
        if (!isshowing()) return;
        const int online = countonlineservers();
        ttools* tools = toolsservice();
        // The printer and web panel settings can be changed only while the tools service has a
        // computer title.
        const bool titled = tools != nullptr && !tools->computertitle.empty();
        if (printertick != nullptr) printertick->setenabled(titled);
        if (webpaneltick != nullptr) webpaneltick->setenabled(titled);
        if (servicesmaptick != nullptr) {
            servicesmaptick->setenabled(online > 0);
            std::string status;
            tvirtualstorage* storage = getstorage();
            // The order sets which state wins: no server online gives "n/a" whatever the setting,
            // then a setting that is off, then an address still 0. Only when all three are passed
            // are address, port and server count shown.
            if (!servicesmaptick->isenabled())
                status = captiontext("n/a");
            else if (storage == nullptr || !storage->getbool(124))
                status = captiontext("off");
            else if (tools == nullptr || tools->lsmaddress() == 0)
                status = escapemarkup("Discovering address...");
            else
                status = captiontext("address") + " " + iptotext(tools->lsmaddress()) + ":" +
                         std::to_string(tools->lsmport()) + " / " + thousands(online) + " " + captiontext("services");
            const std::string text = captiontext("local services map") + " - " + status;
            // Compared first, so an unchanged status does not set the caption again every half
            // second.
            if (servicesmaptick->caption() != text) servicesmaptick->setcaption(text);
        }
        const bool web = tools != nullptr && tools->webpanelactive();
        const bool map = tools != nullptr && !tools->lsmurl().empty();
        // Each pair is the same command offered on two tabs, so both buttons are switched together
        // and runaction treats them as one.
        for (tvirtualbutton* b : {webpanel, weblink})
            if (b != nullptr) b->setenabled(web);
        for (tvirtualbutton* b : {servicesmap, serviceslink})
            if (b != nullptr) b->setenabled(map);
    } catch (...) {
        swallowed();
    }
}

// Both width and height must reach the work area; a window of full width but lower height can
// still be resized. Without a form the answer is true, which stops the caller from resizing.
bool tvirtualsysinfo::fillsworkarea() const {
    if (form == nullptr) return true;
    const plat::rect area = plat::win::workarea();
    return form->width() >= area.width() && form->height() >= area.height();
}

// Unlike the timer handlers, a failure here is also shown to the user, who is waiting for the
// result of a click.
void tvirtualsysinfo::linkclicked(tobjectex* sender) {
    try {
        runaction(sender);
    } catch (...) {
        swallowed();
        showerror(captiontext("Task failed"));
    }
}

void tvirtualsysinfo::runaction(tobjectex* sender) {
    tmisc* misc = getmisc();
    tpg* pg = getpg();
    ttools* tools = toolsservice();
    // A button that could not be created leaves null in its member, so a null sender would match
    // the first such member and run its action.
    if (sender == nullptr) return;
    if (sender == systemmenu) {
        if (mainpages != nullptr && mainpages->header != nullptr && mainpages->header->head != nullptr)
            mainpages->header->head->showlaunchmenu();
    } else if (sender == about) {
        if (pg != nullptr) pg->showabout();
    } else if (sender == newinstance) {
        if (misc != nullptr) misc->runinstance(activeswitch, "");
    } else if (sender == webpanel || sender == weblink) {
        // The state is asked again at the click because the button was enabled by a timer and may
        // be up to half a second behind.
        if (misc != nullptr && tools != nullptr && tools->webpanelactive())
            misc->runinstance("/view", tools->webpanelurl());
    } else if (sender == servicesmap || sender == serviceslink) {
        if (misc != nullptr && tools != nullptr && !tools->lsmurl().empty())
            misc->runinstance("/view", tools->lsmurl());
    } else if (sender == createcopy) {
        if (pg != nullptr) pg->savecopy();
    } else if (sender == unpack) {
        if (pg != nullptr) pg->unpackfilesasked(this, true);
    } else if (sender == closebutton) {
        quitprogram();
    } else if (sender == website) {
        openproductpage();
    } else if (sender == contact) {
        openmakercontact();
    } else if (sender == company) {
        openmakersite();
    } else if (sender == centerbutton) {
        if (form != nullptr) form->center();
    } else if (sender == enlarge || sender == shrink) {
        // One step changes both width and height by 50 in either direction; while the window fills
        // the work area, neither button does anything.
        const int step = sender == enlarge ? 50 : -50;
        if (form != nullptr && !fillsworkarea()) form->grow(step, step);
    } else if (sender == original) {
        // The start size is used only if both numbers are positive, so the window is not resized
        // to nothing when none was recorded.
        if (form != nullptr && pg != nullptr && pg->startwidth > 0 && pg->startheight > 0)
            form->setsizecentered(pg->startwidth, pg->startheight);
    } else if (sender == sizebuttons[0] || sender == sizebuttons[1] || sender == sizebuttons[2] ||
               sender == sizebuttons[3]) {
        // Same order as the captions in buildoptions; a size added or moved in one place must be
        // changed in the other.
        static const int sizes[4][2] = {{800, 600}, {640, 480}, {580, 560}, {400, 400}};
        for (size_t i = 0; i < 4; ++i)
            if (sender == sizebuttons[i] && form != nullptr) form->setsizecentered(sizes[i][0], sizes[i][1]);
    } else if (sender == clearlink) {
        // Asked before anything is touched. The live translation and the stored text in slot 138
        // are then both emptied, and the broadcast comes last so that listeners find the new
        // value.
        if (!askquery(captiontext("clear custom translation") + "?")) return;
        if (tsuptrans* trans = getsuptrans()) trans->cleartranslations();
        if (tvirtualstorage* storage = getstorage()) {
            storage->settext(138, "");
            storage->broadcast();
        }
    } else if (sender == pastelink) {
        std::string text;
        // The clipboard is read before the question, so nothing is asked if it holds no text, and
        // what gets loaded is what was there when the question appeared, even if the clipboard
        // changes meanwhile.
        if (!plat::win::hasclipboardtext() || !plat::win::getclipboardtext(text)) return;
        if (!askquery(captiontext("replace custom translation") + "?")) return;
        tsuptrans* trans = getsuptrans();
        // Clearing can empty the slot without a translation object, but pasting cannot go on: the
        // text to be stored comes from that object.
        if (trans == nullptr) return;
        trans->loadtranslation(text);
        if (tvirtualstorage* storage = getstorage()) {
            // Stores the text the translation object gives back after loading, not the raw
            // clipboard text, so the slot agrees with what is in use.
            storage->settext(138, trans->translationtext());
            storage->broadcast();
        }
    } else if (sender == copylink) {
        if (tsuptrans* trans = getsuptrans()) plat::win::setclipboardtext(trans->translationtext());
    } else if (sender == moreinformation) {
        openlanguagepage();
    } else if (sender == changelanguage) {
        std::string file;
        // The lookup fills in the file name, and the program is started only if it was found;
        // otherwise the click has no effect.
        if (findsiblingexe("parlavo", file, true)) runsiblingprogram("parlavo", file, true);
    }
}

} // namespace tolvex
