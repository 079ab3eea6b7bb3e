// The print dialog: the image source, the virtual printer, orientation, page range, copies and
// image options. It is built once and kept; the print run itself is in toolsprintrun.cpp.
#include "net/tools/tools.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/services/shellservices.h"
#include "net/client/clientredirect.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"

#include <algorithm>

namespace tolvex {

namespace {

// Shows one print dialog, filled from choices and read back into choices when it closes.
// printdialog sets the order: printers are read, the controls are built on first use, the settings
// are loaded and shown, and executeat runs the dialog; afterwards readchoices and
// saveprintsettings keep the picks. Meanwhile ondialogevent answers the controls, and the refresh
// methods refill the printer list, the page range and the source link. Code that fills lists sets
// dialogquiet, so ondialogevent ignores events raised by it. dialogopen admits one dialog at a
// time, and pressing print only sets printpressed for the run to pick up.
constexpr int dialogwidth = 390, dialogheight = 640;

// The option ticks in the order of the dialog, each with its hint and its choice.
struct tickrow {
    const char* caption;
    const char* hint;
    // A pointer to a member of printchoices, so showchoices and readchoices can copy between tick
    // and choice with one loop and no case for each option.
    bool ttools::printchoices::*flag;
};
// A row's position is also the tick's index in ui.ticks, because building, showing and reading use
// the same i for both. Moving a row moves the tick in the dialog, and its choice follows through
// flag.
constexpr tickrow tickrows[] = {
    {"number pages", "Bullet: Number pages", &ttools::printchoices::number},
    {"all animation cells", "Bullet: Print all animation cells. No Bullet: Print first cell",
     &ttools::printchoices::allframes},
    {"flip vertical", "Bullet: Upside down", &ttools::printchoices::flipv},
    {"flip horizontal", "Bullet: Mirror left-right", &ttools::printchoices::fliph},
    {"invert", "Bullet: Invert colors", &ttools::printchoices::invert},
    {"greyscale", "Bullet: Force shades of grey", &ttools::printchoices::greyscale},
    {"smooth", "Bullet: Apply soften filter", &ttools::printchoices::smooth},
    {"fit to page", "Bullet: Stretch image to fit entire page", &ttools::printchoices::stretch},
};
// The loops count up to ui.ticks.size() but index this table too, so the two sizes have to agree.
// A larger ui.ticks would read past the last row.
static_assert(std::size(tickrows) == 8);

// The choices of a drop list, one a line.
std::string items(std::initializer_list<std::string> choices) {
    // The newline goes in only once text holds something: "a", "b" gives "a\nb". An empty first
    // choice would therefore leave no row of its own and shift the later ones up by one, so the
    // first choice has to have text.
    std::string text;
    for (const std::string& c : choices)
        text += (text.empty() ? "" : "\n") + c;
    return text;
}

// The row index is the number less first: with 1 to 3 the text is "1\n2\n3" and row 2 stands for
// 3. Callers starting at 1 convert with plus or minus one. A last below first gives an empty text.
std::string numberitems(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n)
        text += (text.empty() ? "" : "\n") + std::to_string(n);
    return text;
}

// Returns null when there is no page or when the child made for the keyword is not a T. Callers
// keep that null in ui, which is why the other methods test a control before using it.
template <class T> T* add(tvirtualcontrol* page, const std::string& keyword, const std::string& caption,
                          const std::string& hint, const tnotifyevent& handler, uint8_t placement = placerow) {
    if (page == nullptr) return nullptr;
    auto* c = dynamic_cast<T*>(page->addchild(keyword, caption, handler, placement, hint));
    return c;
}

} // namespace

// The controls outlive each showing, so this returns at once on later calls and must not be relied
// on to reset anything; showchoices and the refresh methods do that for each opening.
void ttools::buildprintdialog() {
    if (printwindow != nullptr) return;
    printwindow = new tvirtualdlg();
    tvirtualdlg& d = *printwindow;
    d.autosizeflag = 0;
    d.esccancels = 1;
    d.setcaption(captiontext("print"));
    d.seticon(builtinicon("*print32*"));
    // One handler serves the controls that change something while the dialog is open. Those given
    // {} instead, such as the ticks, orientation and copies, raise nothing here and are read by
    // readchoices.
    const tnotifyevent event = notifyof<&ttools::ondialogevent>(this);
    tvirtualpage* body = d.bodypage();
    ui.source = add<tvirtualdropliststatic>(body, "dropliststatic", captiontext("image source"),
                                            hinttext("Select image source to print from"), event);
    if (ui.source != nullptr)
        ui.source->setitems(items({captiontext("default - program content"), captiontext("program window"),
                                   captiontext("screen"), captiontext("clipboard"), captiontext("file..."),
                                   captiontext("folder..."), captiontext("url...")}));
    ui.sourcelink = add<tvirtualcontrol>(body, "link", "", "", event);
    ui.printers = add<tvirtuallist>(body, "list", captiontext("virtual printers"),
                                    hinttext("Select virtual printer for image printing | List of all available local "
                                             "and networked virtual printers"),
                                    event);
    if (ui.printers != nullptr) {
        // The list gets a fixed height of six text rows plus its border above and below: with a
        // row height of 20 and a border of 1 that is 6 * 20 + 2 = 122. The max keeps a row height
        // of zero from collapsing it.
        ui.printers->heightmode = 1;
        ui.printers->fillheight = 0;
        ui.printers->height = 6 * std::max<int>(textrowheight, 1) + 2 * ui.printers->border;
    }
    auto* split = add<tvirtualpagevsplit>(body, "pagevsplit", "", "", {});
    if (split != nullptr) {
        split->createpanes(false, false);
        split->setsidebyside(1);
        split->setsplitpercent(45);
        tvirtualpage* options = split->firstpane;
        tvirtualpage* layout = split->secondpane;
        ui.orientation = add<tvirtualdropliststatic>(layout, "dropliststatic", captiontext("orientation"),
                                                     hinttext("Page orientation"), {});
        if (ui.orientation != nullptr)
            ui.orientation->setitems(
                items({captiontext("automatic"), captiontext("portrait"), captiontext("landscape")}));
        add<tvirtualcontrol>(layout, "label", captiontext("page range"), "", {});
        ui.pagerange = add<tvirtualdropliststatic>(layout, "dropliststatic", "", hinttext("From-to page print range"),
                                                   event);
        ui.from = add<tvirtualdropliststatic>(layout, "dropliststatic", captiontext("from"), hinttext("Print from page"),
                                              {});
        ui.to = add<tvirtualdropliststatic>(layout, "dropliststatic", captiontext("to"), hinttext("Print to page"),
                                            {});
        add<tvirtualcontrol>(options, "label", captiontext("options"), "", {});
        for (size_t i = 0; i < ui.ticks.size(); ++i)
            ui.ticks[i] = add<tvirtualtick>(options, "tick", captiontext(tickrows[i].caption),
                                            hinttext(tickrows[i].hint), {});
        ui.copies = add<tvirtualdropliststatic>(options, "dropliststatic", captiontext("copies"),
                                                hinttext("Number of copies"), {});
        // Row 0 means one copy. The clamp to 1..100 in showchoices has to match this range, or a
        // saved count could select a row that does not exist.
        if (ui.copies != nullptr) ui.copies->setitems(numberitems(1, 100));
    }
    ui.status = add<tvirtualcontrol>(body, "label", captiontext("status"), hinttext("Print status"), {});
    ui.progress = add<tvirtualprogress>(body, "progress", "", hinttext("Print status"), {});
    ui.print = d.addbuttonhandled(captiontext("print"), builtinicon("*print*"), hinttext("Commence printing"), 0, event);
    ui.cancel = d.addbutton(captiontext("cancel"), builtinicon("*cancel*"), hinttext("Cancel printing"), 2);
    ui.proxy = d.addbuttonhandled(captiontext("proxy settings..."), builtinicon("*web*"),
                                  hinttext("Proxy settings for optional download service"), 0, event);
}

namespace {

// Raises a flag for the length of a scope and puts back the value it found, not false, so scopes
// can nest: an inner one restores true and only the outermost one lets events through again. The
// destructor also runs when an exception leaves the scope.
struct quietly {
    explicit quietly(bool& flag) : flag_(flag), was_(flag) { flag = true; }
    ~quietly() { flag_ = was_; }
    bool& flag_;
    bool was_;
};

} // namespace

// Copies choices into the controls. It has to run after the printer list is filled, since the
// selection is clamped to the rows present, and before refreshpagerange, which relies on the lists
// emptied here.
void ttools::showchoices() {
    quietly quiet(dialogquiet);
    for (size_t i = 0; i < ui.ticks.size(); ++i)
        if (ui.ticks[i] != nullptr) ui.ticks[i]->setchecked(choices.*tickrows[i].flag);
    if (ui.orientation != nullptr) ui.orientation->setitemindex(choices.orientation);
    // The count is clamped before it becomes a row: 250 copies selects row 99, which reads 100,
    // and 0 selects row 0, which reads 1.
    if (ui.copies != nullptr) ui.copies->setitemindex(std::clamp(choices.copies, 1, 100) - 1);
    if (ui.source != nullptr) ui.source->setitemindex(choices.source);
    // Empty from and to lists tell refreshpagerange that the dialog has just opened, so it takes
    // the numbers from choices instead of reading rows left by the previous showing.
    if (ui.from != nullptr) ui.from->setitems("");
    if (ui.to != nullptr) ui.to->setitems("");
    if (ui.printers != nullptr && ui.printers->count > 0)
        ui.printers->setitemindex(std::clamp(choices.printer, 0, ui.printers->count - 1));
}

// The opposite of showchoices. A list without a selection may report an index below zero, so each
// is raised to its first valid value before it is stored; a control that was not created leaves
// its choice alone.
void ttools::readchoices() {
    for (size_t i = 0; i < ui.ticks.size(); ++i)
        if (ui.ticks[i] != nullptr) choices.*tickrows[i].flag = ui.ticks[i]->checked();
    if (ui.orientation != nullptr) choices.orientation = std::clamp(ui.orientation->itemindex(), 0, 2);
    if (ui.copies != nullptr) choices.copies = std::max(ui.copies->itemindex() + 1, 1);
    if (ui.source != nullptr) choices.source = std::clamp(ui.source->itemindex(), 0, sourcecount - 1);
    if (ui.printers != nullptr) choices.printer = std::max(ui.printers->itemindex(), 0);
    if (ui.pagerange != nullptr) choices.pagerange = std::clamp(ui.pagerange->itemindex(), 0, pagerangecount - 1);
    if (ui.from != nullptr) choices.from = std::max(ui.from->itemindex() + 1, 1);
    // from is read first because it is the lower bound here: from 5 and to 3 are stored as 5 and
    // 5, a range of one page rather than a reversed one.
    if (ui.to != nullptr) choices.to = std::max(ui.to->itemindex() + 1, choices.from);
}

// The bitmap stays the caller's and is held in printpicture only while the dialog runs, so it has
// to live until this returns.
bool ttools::printdialog(tobjectex* anchor, plat::bitmap* picture) {
    printpicture = picture;
    // The cast selects the overload taking content; a bare nullptr would fit both overloads and
    // not compile.
    const bool shown = printdialog(anchor, static_cast<tobjectex*>(nullptr));
    printpicture = nullptr;
    return shown;
}

// Returns true once the dialog has been shown, whether or not anything was printed, and false if
// one is already open or opening it failed. content is borrowed until the dialog closes.
bool ttools::printdialog(tobjectex* anchor, tobjectex* content) {
    if (dialogopen) return false;
    // Set before the printers are read because two later steps depend on it: readprintersfile
    // falls back to local printers while it is true, and refreshprinterlist does nothing while it
    // is false.
    dialogopen = true;
    bool shown = false;
    try {
        if (!localprintersloaded) loadlocalprinters();
        // The printers file is read now rather than at the next cycle, so the list is full at once.
        readprintersfile(true);
        printcontent = content;
        buildprintdialog();
        if (printwindow == nullptr) throw std::runtime_error("no dialog");
        printwindow->SetBounds(printwindow->bounds().left, printwindow->bounds().top, dialogwidth, dialogheight);
        refreshprinterlist();
        printerrortext.clear();
        loadprintsettings();
        // A caller's own content or picture overrides the saved source, as source 0 is the one
        // under which refreshpagerange looks at printcontent. This has to follow
        // loadprintsettings, which would otherwise bring back the saved source.
        if (printcontent != nullptr || printpicture != nullptr) choices.source = 0;
        showchoices();
        printstep(0);
        refreshpagerange();
        refreshsourcelink();
        // Its answer is that of a cancelled dialog, which is how a finished run closes it.
        printwindow->executeat(anchor, dialogwidth, dialogheight);
        shown = true;
    } catch (...) {
        swallowed();
    }
    // A second try block, so that transfers are cancelled and choices saved even when opening
    // failed, and so that an exception in here still reaches the two resets below.
    try {
        if (!printerrortext.empty()) showerror(printerrortext);
        if (downloadclient) downloadclient->cancel();
        if (printjobclient) printjobclient->cancel();
        readchoices();
        saveprintsettings();
        printstep(0);
    } catch (...) {
        swallowed();
    }
    printcontent = nullptr;
    dialogopen = false;
    return shown;
}

// Each non-empty line becomes one entry, and refreshpagerange counts an entry as a page: "a\n\nb"
// gives two. An open dialog is refused before the list is cleared, as it may be using that list.
bool ttools::printtext(tobjectex* anchor, const std::string& text) {
    if (!printtextholder || dialogopen) return false;
    printtextholder->list.clear();
    printtextholder->position = 0;
    for (const std::string& line : splitlines(text))
        if (!line.empty()) printtextholder->list.push_back(line);
    return printdialog(anchor, printtextholder.get());
}

// Rebuilds the rows from virtualprinters and may be called while the dialog is up. listguard stops
// it from entering itself again through the calls it makes.
void ttools::refreshprinterlist() {
    if (!dialogopen || listguard || ui.printers == nullptr) return;
    listguard = true;
    quietly quiet(dialogquiet);
    try {
        const int selected = std::max(ui.printers->itemindex(), 0);
        std::vector<std::string> rows;
        // listmap turns a row into a record index, since unused records and other styles are left
        // out: with usable records 1 and 3 it holds {1, 3}, so row 1 is record 3. The placeholder
        // for an empty list gets no entry, so listmap may be shorter than the list shown.
        listmap.clear();
        for (int i = 0; i <= lastrecord; ++i) {
            const ttoolinfo& r = virtualprinters[size_t(i)];
            if (!r.inuse || r.style != "print-image") continue;
            rows.push_back(printerlabel(r.address) + " - " + r.title);
            listmap.push_back(i);
        }
        if (rows.empty()) rows.push_back("(" + captiontext("no printers available") + ")");
        if (rows != ui.printers->lines()) ui.printers->setlines(rows);
        // The selection is kept by row number, not by printer: with row 4 selected and three rows
        // left, row 2 is selected.
        ui.printers->setitemindex(std::min(selected, int(rows.size()) - 1));
        if (!printing) printstep(0);
    } catch (...) {
        swallowed();
    }
    listguard = false;
}

void ttools::refreshsourcelink() {
    if (ui.sourcelink == nullptr) return;
    auto* link = dynamic_cast<tvirtualbutton*>(ui.sourcelink);
    // The control is asked first because its selection can be newer than choices.source. Sources
    // 4, 5 and 6 are the file, folder and url rows set in buildprintdialog; the others have no
    // link.
    const int source = ui.source != nullptr ? ui.source->itemindex() : choices.source;
    const std::string* chosen = source == 4   ? &choices.printfromfile
                                : source == 5 ? &choices.printfromfolder
                                : source == 6 ? &choices.printfromurl
                                              : nullptr;
    ui.sourcelink->setenabled(chosen != nullptr && !printing);
    if (chosen == nullptr) {
        ui.sourcelink->setcaption("");
        if (link != nullptr) link->setglyph("");
        return;
    }
    if (link != nullptr) link->setglyph(builtinicon(source == 4 ? "*file*" : source == 5 ? "*folder*" : "*web*"));
    ui.sourcelink->setcaption(chosen->empty() ? captiontext("browse...") : escapemarkup(*chosen));
}

// Works out how many pages the source has and fits the three range lists to it. It runs on
// opening, on a change of source or range and after a browse, and it also updates choices,
// sourcepages and currentpage.
void ttools::refreshpagerange() {
    if (ui.pagerange == nullptr || ui.from == nullptr || ui.to == nullptr) return;
    quietly quiet(dialogquiet);
    try {
        choices.source = ui.source != nullptr ? std::clamp(ui.source->itemindex(), 0, sourcecount - 1) : choices.source;
        // Sources not handled below, such as the screen or the clipboard, keep this single page.
        int pages = 1, current = 0;
        bool rangelist = true;
        auto* control = dynamic_cast<tvirtualcontrol*>(printcontent);
        if (choices.source == 5) {
            std::string text;
            listfolderfiles(pages, text);
        } else if (choices.source == 0 && printcontent != nullptr && printcontent == printtextholder.get()) {
            pages = int(printtextholder->list.size());
            rangelist = false;
        } else if (choices.source == 0 && control != nullptr && control->printable) {
            pages = control->printcount();
            current = control->printposition();
        }
        // The count is raised to 1 first because the clamp on the next line needs an upper bound
        // of at least 0.
        pages = std::max(pages, 1);
        current = std::clamp(current, 0, pages - 1);
        sourcepages = pages;
        currentpage = current;
        // What the user picked so far stays; a dialog just opened takes the settings.
        if (ui.from->count() > 0) choices.from = ui.from->itemindex() + 1;
        if (ui.to->count() > 0) choices.to = ui.to->itemindex() + 1;
        choices.pagerange = std::clamp(choices.pagerange, 0, pagerangecount - 1);
        ui.pagerange->setitems(items({captiontext("all pages") + " [1-" + std::to_string(pages) + "]",
                                      captiontext("current page") + " [" + std::to_string(current + 1) + "]",
                                      captiontext("range...")}));
        ui.pagerange->setitemindex(choices.pagerange);
        ui.pagerange->setenabled(rangelist && !printing);
        ui.from->setitems(numberitems(1, pages));
        ui.to->setitems(numberitems(1, pages));
        // When the source shrinks, the rows are clamped: a range of 3 to 9 on five pages selects 3
        // and 5. The next refresh reads those rows back, so the 9 does not return when the source
        // grows again.
        ui.from->setitemindex(std::clamp(choices.from, 1, pages) - 1);
        ui.to->setitemindex(std::clamp(choices.to, 1, pages) - 1);
        const bool ranged = ismultipage() && choices.pagerange == 2 && !printing;
        ui.from->setenabled(ranged);
        ui.to->setenabled(ranged);
    } catch (...) {
        swallowed();
    }
}

// A null sender is turned away first, so a control that was never created cannot match, and a
// branch may use the control it matched without another test.
void ttools::ondialogevent(tobjectex* sender) {
    try {
        if (sender == nullptr || printwindow == nullptr || dialogquiet) return;
        if (sender == ui.proxy) {
            proxydialog(ui.proxy);
        } else if (sender == ui.pagerange) {
            // Stored before the refresh because refreshpagerange takes the mode from choices and
            // sets the control from it; otherwise the old mode would be selected again.
            choices.pagerange = ui.pagerange->itemindex();
            refreshpagerange();
        } else if (sender == ui.source) {
            // Events are ignored while the list is still dropped down, so moving through it does
            // not list a folder for every row passed.
            if (!ui.source->isclosed()) return;
            refreshpagerange();
            refreshsourcelink();
        } else if (sender == ui.sourcelink) {
            const int source = ui.source != nullptr ? ui.source->itemindex() : choices.source;
            bool asked = false;
            if (source == 4) {
                asked = openpicturedialog(ui.sourcelink, nullptr, choices.printfromfile);
            } else if (source == 5) {
                asked = askfolder(ui.sourcelink, choices.printfromfolder);
            } else if (source == 6) {
                tmisc* misc = getmisc();
                asked = misc != nullptr && misc->asktext(ui.sourcelink,
                                                         hinttext("Web address of image to download and print"),
                                                         captiontext("Web image url"), choices.printfromurl);
            }
            // Only an answered question refreshes the dialog. A new folder can change the page
            // count, and the link has to show the new path or address.
            if (asked) {
                refreshpagerange();
                refreshsourcelink();
            }
        } else if (sender == ui.print) {
            printpressed = true;
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
