/*
 * Shows the text documents of a home folder as linked pages in a page viewer, with buttons to
 * create, edit, delete and back them up. What changes the page does not draw it: buttons, menu and
 * link commands set file or a setting and raise refreshpending or historypending, and tick then
 * renders, clears both flags and stores the state. An empty file stands for the list of documents.
 * renderandopen picks homepage or documentpage, and both take their names from librarylists and
 * their frame from pageframe. Paths are joined by plain concatenation, so homefolder has to end
 * with a backslash.
 */
#include "tools/textref/viewertextref.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/debug.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/filehelpers.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/parseurl.h"
#include "core/general/pathtexts.h"
#include "core/general/shellopen.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/catalogue.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/text/charset.h"
#include "platform/win/win.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"
#include "tools/textref/namelinker.h"
#include "tools/textviewer/viewertext.h"

#include <algorithm>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";
// Base address of the pages made here. A document adds "?" and its file name, which historymove
// reads back when the user steps through the history.
const std::string homeaddress = "http://*/internal.html";

// A name of the home folder itself: no separator, no parent step.
bool plainname(const std::string& name) {
    // Names that pass are appended to the home folder, so a slash, a colon or a dot name would
    // make the path point somewhere else.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

std::string imagemarkup(const std::string& path) {
    std::string quoted;
    // An empty result tells the link walk that this picture cannot be linked, and it goes on to
    // the next matching name.
    return tpageviewer::quotedtarget(path, quoted) ? "<img src=" + quoted + ">" : std::string();
}

// A link to a document through the page's command, its text as given (markup already).
std::string showlink(const std::string& filename, const std::string& inner) {
    std::string quoted;
    // The query part "show=name" is the form that oncommand takes apart.
    if (!tpageviewer::quotedtarget("http://*/uc.cmd?show=" + filename, quoted)) return {};
    return "<a href=" + quoted + ">" + inner + "</a>";
}

bool containsany(const std::string& text, const char* chars) {
    return text.find_first_of(chars) != std::string::npos;
}

// The library's names in the walk's order, pictures before documents, and their markup.
class librarylinker {
public:
    // The library is kept by reference and must outlive the linker, while the folder and the
    // walk's names are copied.
    librarylinker(const tviewertextref::library& names, const std::string& home, bool utf8)
        : names_(names), home_(home), linker_(walkorder(names), utf8) {}
    std::string link(const std::string& line) const {
        return linker_.link(line, [&](size_t index, const std::string& written) {
            const size_t pictures = names_.pictures.size();
            // The walk's index covers both lists, pictures first. With 2 pictures and 3 documents,
            // index 1 is the second picture and index 3 is documents[1]. A picture replaces the
            // written name, whereas a document link keeps it as its text.
            if (index < pictures) return imagemarkup(home_ + names_.pictures[index]);
            return showlink(names_.documents[index - pictures], written);
        });
    }

private:
    static std::vector<std::string> walkorder(const tviewertextref::library& names) {
        // Stems go in here, not file names, so a text that says "garden" links to "garden.txt".
        // The index still finds the file because stems and documents run in parallel.
        std::vector<std::string> all = names.pictures;
        all.insert(all.end(), names.stems.begin(), names.stems.end());
        return all;
    }
    const tviewertextref::library& names_;
    std::string home_;
    tnamelinker linker_;
};

} // namespace

tviewertextref::tviewertextref(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::invalidsysptr, true);
        addtab(caption, icon, "text reference", "Text reference");
        maketoolbar();
        fullscreenlink = addtoolbutton("full screen", "", "Toggle full screen");
        tvirtualcontrol* barlet = addbarlet();
        homelink = addtoolbutton("home", "", "Show list of available documents", barlet);
        previouslink = addtoolbutton("", "*undo*", "Previous document", barlet);
        nextlink = addtoolbutton("", "*redo*", "Next document", barlet);
        newlink = addtoolbutton("new", "", "Create new blank document");
        editlink = addtoolbutton("edit", "", "Edit document in default text editor");
        directeditlink = addtoolbutton("direct edit", "", "Directly edit document text");
        deletelink = addtoolbutton("delete", "", "Delete this document");
        copylink = addtoolbutton("copy", "", "Copy document text to clipboard");
        findlink = addtoolbutton("find", "", "Find text");
        printlink = addtoolbutton("print", "", "Print document");
        settingslink = addtoolbutton("settings", "", "Show settings menu");
        backuplink = addtoolbutton("backup", "", "Backup home folder");
        explorelink = addtoolbutton("explore", "", "Explore home folder");
        refreshlink = addtoolbutton("refresh", "", "Reload document");
        makeviewer(13, true);
        // A start value that applystate replaces once a state is read.
        homefolder = addbackslash(windowsdrive());
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

tviewertextref::~tviewertextref() {
    try {
        // An exception that left a destructor would end the program, so it is caught here.
        teardown();
    } catch (...) {
        swallowed();
    }
}

tviewertextref* tviewertextref::create(tvirtualform* form, int slot, const std::string& title,
                                       const std::string& icon) {
    return tvirtualcontrol::create<tviewertextref>(form, icon, title, slot);
}

std::string tviewertextref::statedefaults() const {
    return "folder: " + toportablepath(windowsdrive()) + crlf + "file: " + crlf + "emask: " + crlf + "info.top: 1" +
           crlf + "info.bottom: 1" + crlf + "format: 1" + crlf;
}

void tviewertextref::applystate(tdynamictext& state) {
    storedfolder = statepath(state, "folder");
    // A folder given as argument wins over the stored one for the page, but storedfolder keeps the
    // stored value so that storestate can write it back unchanged.
    const std::string folder = !argumentfolder.empty() ? argumentfolder : storedfolder;
    homefolder = addbackslash(folder.empty() ? windowsdrive() : folder);
    file = state.get("file");
    excludemask = state.get("emask");
    showheader = stateflag(state, "info.top");
    showfooter = stateflag(state, "info.bottom");
    // 0 means no formatting, 1 automatic and 2 forced, the same numbers that documentpage and the
    // menu test.
    format = uint8_t(stateint(state, "format", 0, 2, 1));
    refreshpending = true;
}

void tviewertextref::storestate(tdynamictext& state) {
    // With an argument folder in force, homefolder is a temporary choice and must not replace the
    // folder the user had stored.
    setstatepath(state, "folder", !argumentfolder.empty() ? storedfolder : homefolder);
    state.set("file", file);
    state.set("emask", excludemask);
    state.setbool("info.top", showheader);
    state.setbool("info.bottom", showfooter);
    state.setint("format", format);
}

tviewertextref::library tviewertextref::librarylists() const {
    return librarylists(homefolder, excludemask);
}

tviewertextref::library tviewertextref::librarylists(const std::string& home, const std::string& exclude) {
    library lists;
    try {
        std::string masks = "*.txt;" + picturemasks();
        // The order matters. The long extension goes first, since removing "*.htm" from "*.html"
        // would leave a stray "l", and the form with the semicolon goes before the bare one, which
        // catches a mask at the end of the list. "*.txt;*.bmp;*.html;*.htm" becomes
        // "*.txt;*.bmp;".
        for (const char* html : {"*.html;", "*.html", "*.htm;", "*.htm"})
            replaceall(masks, html, "");
        std::vector<std::string> names;
        if (!scanfolder(addbackslash(home) + masks, exclude, 0, &names)) return lists;
        // The linker takes the first name that fits, so longer names have to come first: "red
        // car.txt" before "red.txt", or "red car" in a text would link to "red". All documents
        // have an extension of the same length, so the stems come out longest first as well.
        longestfirst(names);
        for (const std::string& name : names) {
            if (!plainname(name)) continue;
            if (extractext(name, true) == "TXT") {
                // Both lists grow together. Index i in documents and in stems has to mean the same
                // file, which librarylinker and homepage rely on.
                lists.documents.push_back(name);
                lists.stems.push_back(stripext(name));
            } else {
                lists.pictures.push_back(name);
            }
        }
    } catch (...) {
        swallowed();
    }
    return lists;
}

std::string tviewertextref::linkline(const std::string& line, const library& names, const std::string& home) {
    // Builds the name index anew for this one line and judges the encoding by the line alone,
    // whereas documentpage does both once for the whole text.
    return librarylinker(names, home, plat::validutf8(line)).link(line);
}

std::string tviewertextref::pagestext(int words) {
    // Pages in tenths, cut off and not rounded: 1000 words give 10000 / 362 = 27, shown as "2.7".
    // The count is widened before it is multiplied, and a negative count is taken as 0.
    const int64_t tenths = int64_t(std::max(words, 0)) * 10 / 362;
    return thousands(int(tenths / 10)) + "." + char('0' + tenths % 10);
}

std::string tviewertextref::infoline(const std::string& raw) const {
    // Words and size are taken from the raw text, before escaping, so an "&lt;" made for the page
    // does not add to them.
    const int words = tmisc::countwords(raw);
    return "<font size=2>" + captiontext("document:") + " " + attributeescaped(homefolder + file) + " &nbsp;|&nbsp; " +
           captiontext("word count:") + " " + thousands(words) + " &nbsp;|&nbsp; " + captiontext("pages:") + " " +
           pagestext(words) + " &nbsp;|&nbsp; " + escapemarkup("size:") + " " +
           tmisc::sizetext(true, int64_t(raw.size()) * fixedone) + "</font>" + crlf;
}

std::string tviewertextref::pageframe(const std::string& header, const std::string& lines,
                                      const std::string& footer) const {
    std::string background;
    // The picture is optional: if the file is missing or its path cannot be quoted, the attribute
    // is left out and the page keeps its plain background colour.
    if (isfile(homefolder + "background.bmp")) {
        std::string quoted;
        if (tpageviewer::quotedtarget(homefolder + "background.bmp", quoted)) background = "background=" + quoted + " ";
    }
    // Header, lines and footer go in as they are, so the callers must pass finished markup with
    // the users' text already escaped.
    return "<html>\r\n<head>\r\n<title>Text Reference</title>\r\n</head>\r\n<body " + background +
           " bgcolor=background text=font link=link alink=alink>" + crlf + "<p wordwrap=true><font size=3>" + crlf +
           header + lines + footer + "</font></p>" + crlf + "</body>" + crlf + "</html>" + crlf;
}

std::string tviewertextref::documentpage(const std::string& raw) const {
    std::string text = raw;
    // The brackets are escaped before the names are linked. The other way round, the tags that the
    // linker adds would be escaped too and show as text.
    replaceall(text, "<", "&lt;");
    replaceall(text, ">", "&gt;");
    // Read from disk for each rendering, so a reload picks up added and removed files. It is
    // declared before the linker, which refers to it.
    const library names = librarylists();
    // One linker for the whole document: its name index is built once.
    const librarylinker linker(names, homefolder, plat::validutf8(raw));
    std::string lines;
    // The first line after a gap decides for its whole paragraph: if it is a heading, the lines
    // below it get bullets until the next empty line. With format 1, "Fruit", "apple", "" gives a
    // heading, a bulleted line and a break, and the line after that decides anew.
    bool first = true, paragraphstart = true, bulleted = false;
    for (const std::string& line : documentlines(text)) {
        std::string out;
        if (line.empty() || line == " ") {
            out = "<br>";
            paragraphstart = true;
        } else {
            bool heading = false;
            if (paragraphstart) {
                // Automatic formatting takes a line without these marks as a heading: "Opening
                // hours" passes, "Open: daily" does not. The line is already escaped here, so a
                // "<" in the document is caught through the semicolon of "&lt;".
                heading = format == 2 || (format == 1 && !containsany(line, ":;.<>?#,![]\""));
                bulleted = heading;
                paragraphstart = false;
            }
            const std::string linked = linker.link(line);
            // The document's own brackets are escaped by now, so a leading "<img" comes from the
            // linker. Such a line gets neither heading nor bullet, but if it opened the paragraph
            // as a heading, the lines after it are still bulleted.
            if (linked.compare(0, 4, "<img") == 0)
                out = linked + "<br>";
            else if (heading)
                out = "<font size=4 color=blue><b>" + linked + "</b></font><br>";
            else if (bulleted)
                out = bulletprefix + linked + "<br>";
            else
                out = linked + "<br>";
        }
        lines += (first ? "" : crlf) + out;
        first = false;
    }
    std::string header, footer;
    if (showheader || showfooter) {
        // Built once, as header and footer show the same text and counting the words walks the
        // whole document.
        const std::string info = infoline(raw);
        if (showheader) header = info + "<hr>" + crlf;
        if (showfooter) footer = "<br>" + crlf + info;
    }
    return pageframe(header, lines, footer);
}

std::string tviewertextref::homepage() const {
    library names = librarylists();
    // Sorts indexes instead of names, so that documents and stems stay in step. The library comes
    // longest first for the linker, while the reader gets it by name without regard to case.
    std::vector<size_t> order(names.documents.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lowercase(names.stems[a]) < lowercase(names.stems[b]); });
    std::string lines = "<font size=4 color=blue><b>" + captiontext("documents") + "</b></font><br>";
    int number = 0;
    for (size_t i : order) {
        const std::string link = showlink(names.documents[i], attributeescaped(names.stems[i]));
        // A document whose link cannot be made still gets its number and its name, as plain text.
        lines += crlf + bulletprefix + std::to_string(++number) + ". " +
                 (link.empty() ? attributeescaped(names.stems[i]) : link) + "<br>";
    }
    if (number == 0) lines += crlf + bulletprefix + "Currently there are no documents within the Home folder";
    return pageframe("", lines, "");
}

bool tviewertextref::documentshown() const {
    return !file.empty();
}

void tviewertextref::renderandopen(bool inplace) {
    if (viewer == nullptr) return;
    std::string markup, address = homeaddress;
    const std::string path = homefolder + file;
    // The file can be gone or the folder changed since the name was set. Clearing the name falls
    // back to the list and also turns off the edit and delete buttons.
    if (!plainname(file) || !isfile(path)) {
        file.clear();
        markup = homepage();
    } else {
        std::string raw, error;
        tio* io = getio();
        // Larger documents are not read: they show empty.
        if (io != nullptr && sizeoffile(path) <= tviewertext::maxdocument) io->loadfile(path, raw, error);
        markup = documentpage(raw);
        // The name goes into the address so that the viewer's history can bring this document
        // back.
        address += "?" + file;
    }
    // The page is handed over in these fields, so they are set before either call that opens the
    // address.
    viewer->internalmarkup = markup;
    viewer->internalorigin = origininternal;
    viewer->internalplain = false;
    if (inplace)
        viewer->openhistoryaddress(address);
    else
        viewer->navigate(address);
}

void tviewertextref::historymove(bool back) {
    // A pending refresh already decides the next page, so a step through the history is refused
    // until tick has drawn it.
    if (viewer == nullptr || refreshpending) return;
    if (back ? !viewer->canback() : !viewer->canforward()) return;
    std::string address;
    if (back)
        viewer->backaddress(address);
    else
        viewer->forwardaddress(address);
    // If the address yields no plain name, as with that of the list, renderandopen ends up at the
    // home page.
    file = afterlast(address, '?');
    historypending = true;
}

void tviewertextref::oncommand(const std::string& command) {
    if (refreshpending || historypending) return;
    const size_t equals = command.find('=');
    if (equals == std::string::npos || lowercase(command.substr(0, equals)) != "show") return;
    // Only a document of the library opens, under its own name.
    const std::string wanted = command.substr(equals + 1);
    if (!plainname(wanted)) return;
    // Looked up in a fresh listing, so a file that is excluded by the mask, is no text document or
    // has been removed does not open.
    const library names = librarylists();
    for (const std::string& name : names.documents)
        if (sametext(name, wanted)) {
            file = name;
            refreshpending = true;
            return;
        }
}

void tviewertextref::tick() {
    try {
        if (!maytick(tickafterstart)) return;
        if (refreshpending || historypending) {
            // A refresh wins over a history step. If the user presses back and then home before
            // the tick, the list opens as a new address and not in place of the old entry.
            renderandopen(historypending && !refreshpending);
            // Cleared after the drawing, so if that throws, both flags stay up and a later tick
            // tries again. The state is written last because renderandopen may have emptied file.
            refreshpending = historypending = false;
            writestate();
        }
        updatetoolbar();
    } catch (...) {
        swallowed();
    }
}

void tviewertextref::updatetoolbar() {
    const bool busy = refreshpending || historypending || !pathdriveready(homefolder);
    // Touches a link when its state really changes, since this runs again with the ticks.
    const auto set = [](tvirtuallink* link, bool on) {
        if (link != nullptr && link->isenabled() != on) link->setenabled(on);
    };
    for (tvirtuallink* link : {newlink, backuplink, explorelink, refreshlink})
        set(link, !busy);
    set(previouslink, !busy && viewer != nullptr && viewer->canback());
    set(nextlink, !busy && viewer != nullptr && viewer->canforward());
    for (tvirtuallink* link : {editlink, directeditlink, deletelink})
        set(link, !busy && documentshown());
}

void tviewertextref::onbutton(tobjectex* sender) {
    try {
        button(sender);
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

void tviewertextref::button(tobjectex* sender) {
    if (sender == nullptr || viewer == nullptr) return;
    if (sender == fullscreenlink) {
        // The request is a switch: a value other than 0 goes back to 0, and 0 becomes 1.
        if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
    } else if (sender == homelink) {
        file.clear();
        refreshpending = true;
    } else if (sender == previouslink || sender == nextlink) {
        historymove(sender == previouslink);
    } else if (sender == newlink) {
        newdocument();
    } else if (sender == editlink) {
        // Checked again on disk, as the document may have been removed since the page was drawn.
        if (documentshown() && isfile(homefolder + file)) shellopen(homefolder + file, "");
    } else if (sender == directeditlink) {
        directedit();
    } else if (sender == deletelink) {
        deletedocument();
    } else if (sender == copylink) {
        if (!plat::win::setclipboardtext(viewer->pagetext())) showerror(escapemarkup("Task failed"));
    } else if (sender == findlink) {
        viewer->findtext();
    } else if (sender == printlink) {
        viewer->printcontent();
    } else if (sender == settingslink) {
        if (popmenu != nullptr) return; // not opened twice
        std::string menu = settingsmenu();
        const int32_t tag = popupmenutext(form, popmenu, menu);
        // Tag 0 stands for no choice, so nothing is changed, stored or redrawn.
        if (tag != 0) menucommand(tag);
    } else if (sender == backuplink) {
        backup();
    } else if (sender == explorelink) {
        shellopen(homefolder, "");
    } else if (sender == refreshlink) {
        refreshpending = true;
    }
    updatetoolbar();
}

std::string tviewertextref::settingsmenu() {
    // Put together for each opening, so the bullets and ticks show the settings of the moment.
    // Without the menu service the text stays empty.
    std::string menu;
    tmenus* menus = getmenus();
    if (menus == nullptr) return menu;
    const auto item = [&](const std::string& caption, const std::string& icon, const std::string& hint, int32_t tag) {
        menus->additem(menu, captiontext(caption), icon, tolvex::hinttext(hint), "", tag, true);
    };
    item("change home folder...", "",
         "Set destination folder for storage and retrieval of reference documents (txt) and associated images",
         taghomefolder);
    item("change exclusion mask...", "", "Set exclude mask", tagexcludemask);
    menus->addsep(menu);
    item("automatic formatting", tmisc::bulleticon(format == 1),
         "Document paragraphs automatically transformed into bulleted lists with bold headings | Performed on an "
         "individual paragraph basis of which the first line of each becomes the heading and must exclude the "
         "following symbols: \"< > : ; .  , ? ! \" # [ ]\"",
         tagautoformat);
    item("force formatting", tmisc::bulleticon(format == 2),
         "Document paragraphs transformed into bulleted lists with bold headings", tagforceformat);
    item("no formatting", tmisc::bulleticon(format == 0), "No document formatting is done", tagnoformat);
    menus->addsep(menu);
    item("document header", tmisc::tickicon(showheader), "Ticked: Show document information header", tagheader);
    item("document footer", tmisc::tickicon(showfooter), "Ticked: Show document information footer", tagfooter);
    return menu;
}

void tviewertextref::menucommand(int32_t tag) {
    try {
        switch (tag) {
        case taghomefolder: {
            // The dialog works on a copy, so a cancelled choice leaves homefolder as it was. The
            // early returns in this switch also skip the storing and the redraw below.
            std::string folder = homefolder;
            if (!selectfolderdialog(this, true, "", folder, "", false)) return;
            homefolder = addbackslash(folder);
            // storestate writes storedfolder while an argument folder is in force, so without this
            // line the user's choice would not be stored.
            storedfolder = homefolder;
            break;
        }
        case tagexcludemask: {
            tmisc* misc = getmisc();
            std::string mask = excludemask;
            if (misc == nullptr ||
                !misc->asktext(this,
                               tolvex::hinttext("Type a simple mask \"k*\" or a complex mask \"a*;b*\" to exclude "
                                                "specific documents from reference list"),
                               captiontext("exclude mask"), mask))
                return;
            excludemask = mask;
            break;
        }
        case tagnoformat:
        case tagautoformat:
        case tagforceformat:
            // The three tags have to follow one another in the order none, automatic, forced:
            // tagautoformat minus tagnoformat gives 1, the value of automatic formatting.
            format = uint8_t(std::clamp(tag - tagnoformat, 0, 2));
            break;
        case tagheader:
            showheader = !showheader;
            break;
        case tagfooter:
            showfooter = !showfooter;
            break;
        default:
            return;
        }
        writestate();
        refreshpending = true;
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

void tviewertextref::newdocument() {
    std::string name;
    if (!inputtext(name, captiontext("create new document"), captiontext("document name"), "", "")) return;
    name = safefilename(trim(name), false);
    // Tested after the cleaning, because trimming can leave an empty name or one made of dots.
    if (!plainname(name)) return;
    // The library takes text documents by this extension, so "notes.md" becomes "notes.md.txt" and
    // "Notes.txt" stays as it is.
    if (extractext(name, true) != "TXT") name += ".txt";
    const std::string path = homefolder + name;
    // A document that already exists is not overwritten but simply opened.
    if (!isfile(path)) {
        tio* io = getio();
        std::string error;
        if (io == nullptr || !io->savestring(path, "", error)) {
            showerror(escapemarkup(error.empty() ? "Task failed" : error));
            return;
        }
    }
    file = name;
    refreshpending = true;
}

void tviewertextref::directedit() {
    if (!documentshown()) return;
    const std::string path = homefolder + file;
    tio* io = getio();
    // The same limit as in renderandopen: a larger document shows empty there and is not offered
    // for editing here.
    if (io == nullptr || sizeoffile(path) > tviewertext::maxdocument) return;
    std::string text, error;
    if (!io->loadfile(path, text, error)) text.clear();
    // Cancelling leaves the file untouched and the page as it is.
    if (!edittextdialog(captiontext("document") + " - " + file, captiontext("document text"), text, true, 0)) return;
    if (!io->savefile(path, text, error)) {
        showerror(escapemarkup(error.empty() ? "Task failed" : error));
        return;
    }
    refreshpending = true;
}

void tviewertextref::deletedocument() {
    if (!documentshown() || !isfile(homefolder + file)) return;
    const std::string question = "Delete document \"" + file + "\" ?";
    if (!askquerytimed(question, -60)) return;
    // Both questions have to be confirmed before the file is erased.
    if (!askquerytimed("Confirm: " + question, -60)) return;
    if (!erasefile(homefolder + file)) {
        showerror(escapemarkup("Task failed"));
        return;
    }
    // Without a name the next tick shows the list, and the edit and delete buttons go off.
    file.clear();
    refreshpending = true;
}

void tviewertextref::backup() {
    tmisc* misc = getmisc();
    if (!pathdriveready(homefolder)) {
        if (misc != nullptr) misc->showerrorpage(this, escapemarkup("Storage device unavailable"));
        return;
    }
    // The names are collected before the backup folder is made, because that folder lies inside
    // the home folder itself. The mask takes files of every type, not just the documents and
    // pictures of the library.
    std::vector<std::string> names;
    for (const std::string& line : documentlines(foldertextsorted(homefolder + "*", false)))
        if (plainname(line)) names.push_back(line);
    std::string stamp;
    if (tdates* dates = getdates()) stamp = dates->filestampwide();
    const std::string target = homefolder + safefilename(apptitle, false) + "__Backup__" + stamp + "\\";
    tdebug* debug = getdebug();
    // A cancel left over from an earlier task would otherwise stop the loop at its first file.
    if (debug != nullptr) debug->cancelrequested = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (debug != nullptr) {
            // The share of files already done: with 4 files it shows 0, 25, 50 and 75. An empty
            // list never gets here, so there is no division by zero.
            debug->showprogress("Backing up: " + names[i] + "...", 100.0L * static_cast<long double>(i) / static_cast<long double>(names.size()));
            if (debug->cancelrequested != 0) break;
        }
        // Made inside the loop, so an empty home folder or a cancel before the first file leaves
        // no empty backup folder behind.
        if (!ensurefolder(target, true)) {
            showerror(escapemarkup("Unable to create backup folder"));
            break;
        }
        std::string error;
        // The first failure ends the backup, and the files copied so far stay in the target
        // folder.
        if (!copyfileex(homefolder + names[i], target + names[i], error)) {
            showerror(escapemarkup(error.empty() ? "Task failed" : error));
            break;
        }
    }
    if (debug != nullptr) {
        // Errors and cancelling leave the loop by break and not by return, so that the progress
        // display and the cancel flag are reset here in each case.
        debug->showprogress("", 0);
        debug->cancelrequested = 0;
    }
}

} // namespace tolvex
