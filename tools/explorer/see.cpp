/*
 * Shows a folder list beside a document viewer and can save what is shown as a standalone program.
 * The tick polls the two viewers: when their load or open counts move, it remembers the places and
 * passes the file chosen in the list to the document. Settings live in storage slots relative to
 * sysptr, and applysettings copies them into the viewers. With enhancement on, the document's text
 * passes through enhancetext, which turns plain text into a page with links to its neighbours. In
 * document mode the page shows the program's own payload, without filters or saved places.
 */
#include "tools/explorer/see.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/pathtexts.h"
#include "core/general/shellopen.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/transfer/imagedata.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/text/charset.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/popups/popmenu.h"
#include "tools/explorer/documentpayload.h"
#include "tools/textref/namelinker.h"

#include <algorithm>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

// An empty result means the target could not be quoted; callers test for it and then write no tag
// around the name.
std::string quotedor(const std::string& target) {
    std::string quoted;
    return tpageviewer::quotedtarget(target, quoted) ? quoted : std::string();
}

// One list entry: the name without extension, and "." with the extension in lower case.
struct namepart {
    std::string stem, extension;
};

// "Notes.TXT" becomes "Notes" and ".txt". A name without an extension gets an empty one, not a
// lone dot, so stem plus extension can be joined again without a test.
namepart splitname(const std::string& name) {
    const std::string ext = extractext(name, false);
    return {stripext(name), ext.empty() ? "" : "." + lowercase(ext)};
}

} // namespace

tsee::tsee(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::stopprogram);
        addtab(caption, icon, "&explore", "Explore");
        tvirtualpages* inner = tabs();
        // Without tabs there is nothing to fill; returning here also leaves the timer unset.
        if (inner == nullptr) return;
        auto* explore = dynamic_cast<tvirtualpagevsplit*>(
            inner->addsplitpage(captiontext("explore"), "", false, false, false, tolvex::hinttext("Explore")));
        split = explore;
        if (split != nullptr) {
            split->setsidebyside(1);
            split->setsplitpercent(navigationpercent);
            navigation = tvirtualcontrol::create<tpageviewer>(form);
            document = tvirtualcontrol::create<tpageviewer>(form);
            if (navigation != nullptr && split->firstpane != nullptr) {
                split->firstpane->embed(navigation);
                navigation->fillheight = 1;
                navigation->setpreset(7);
                // Local paths, the home page and commands only; no name bar or format list.
                navigation->openall = false;
                navigation->shownamebar = navigation->showformats = navigation->mustexist = false;
                navigation->offerfavourites = 1;
                navigation->offerbookmarks = navigation->offermonitor = navigation->offerservicesmap = 0;
            }
            if (document != nullptr && split->secondpane != nullptr) {
                split->secondpane->embed(document);
                document->fillheight = 1;
                document->setpreset(3);
                document->showtoolbar = false;
                // The callback holds this page's address, so it must not outlive the page; the
                // destructor takes it off again.
                document->ontext = [this](tpageviewer*, std::string& text) { enhancetext(text); };
            }
        }
        tvirtualpage* settings = inner->addscrollpage(captiontext("settings"), "", true, "");
        if (settings != nullptr) {
            // A page without a slot gives its controls -1. Adding the offset to a negative slot
            // could otherwise yield a small valid number that belongs to another setting.
            const auto at = [&](int offset) { return slot < 0 ? -1 : slot + offset; };
            const auto tick = [&](const char* caption, const char* hint, const char* value, int offset) {
                settings->addsettingchild("tick", captiontext(caption), "", value, tvirtualstorage::typeflag,
                                          at(offset), {}, placerow, tolvex::hinttext(hint));
            };
            const auto edit = [&](const char* hint, const char* value, int offset) {
                settings->addsettingchild("edit", "", "", value, tvirtualstorage::typetext, at(offset), {}, placerow,
                                          tolvex::hinttext(hint));
            };
            tick("show navigation panel", "Ticked: Show navigation panel", "1", slotnavigation);
            tick("file size details", "Ticked: Show file size details", "0", slotsizes);
            tick("automatic enhance", "Enhance plain text documents for easy reading/referencing", "0", slotenhance);
            tick("include complex mask", "Files to show | Example: \"*.txt;*.html\"", "0", slotinclude);
            edit("Type a mask e.g. \"*.txt\"", "*.txt", slotincludemask);
            tick("exclude complex mask", "Files not to show | Example: \"notthese*.txt;index*.html\"", "0",
                 slotexclude);
            edit("Type a mask e.g. \"notthese*.txt\"", "", slotexcludemask);
        }
        tvirtualcontrol* bar = inner->bar;
        homefolderlink = addtoolbutton("home folder", "", "Home Folder", bar);
        fullscreenlink = addtoolbutton("full screen", "", "Full screen", bar);
        navlink = addtoolbutton("nav.", "", "Toggle navigation panel", bar);
        refreshlink = addtoolbutton("refresh", "", "Refresh", bar);
        findlink = addtoolbutton("find", "", "Find text", bar);
        editlink = addtoolbutton("edit", "", "Edit file", bar);
        savelink = addtoolbutton("save as", "", "Save current document as standalone \"Document Viewer\"", bar);
        previouslink = addtoolbutton("", "*undo*", "Previous document", bar);
        nextlink = addtoolbutton("", "*redo*", "Next document", bar);
        // The marks' arrows are the document arrows with their middle colour changed.
        std::string previousmark, nextmark;
        swapimagecolor(builtinicon("*undo*"), 8, 8, 0x0000C0, previousmark);
        swapimagecolor(builtinicon("*redo*"), 8, 8, 0x0000C0, nextmark);
        previousmarklink = addtoolbutton("", previousmark, "Previous mark", bar);
        nextmarklink = addtoolbutton("", nextmark, "Next mark", bar);
        menulink = addtoolbutton("menu", "", "Menu", bar);
        marklink = addtoolbutton("mark", "", "Markings menu", bar);
        previouspagelink = addtoolbutton("<<", "", "Previous page", bar);
        nextpagelink = addtoolbutton(captiontext("page") + " >>", "", "Next page", bar);
        // Drops go to the page, which hands them to the navigation.
        acceptsdrops = 1;
        if (navigation != nullptr) navigation->acceptsdrops = 0;
        if (document != nullptr) document->acceptsdrops = 0;
        // Comes after the links, viewers and settings exist: it skips null links, so one added
        // later would keep its first visibility. The timer starts last, when the page is complete.
        setdocumentmode(false);
        settimer(200);
    } catch (...) {
        swallowed();
    }
}

tsee::~tsee() {
    try {
        // Taken off before teardown, so that a viewer still delivering text cannot call into a
        // page that is being dismantled.
        if (document != nullptr) document->ontext = nullptr;
        teardown();
    } catch (...) {
        swallowed();
    }
}

tsee* tsee::create(tvirtualform* form, int slot, const std::string& title, const std::string& icon) {
    return tvirtualcontrol::create<tsee>(form, icon, title, slot);
}

// The key carries the page's slot, such as "12-folder" for sysptr 12, so that pages in different
// slots remember their places apart.
std::string tsee::foldersnippet() const {
    return std::to_string(sysptr) + "-folder";
}

std::string tsee::urlsnippet() const {
    return std::to_string(sysptr) + "-url";
}

// Without storage or a slot the text reads as empty, and slotflag in the same way reads as false,
// so callers need no test of their own.
std::string tsee::slottext(int offset) const {
    const tvirtualstorage* store = getstorage();
    return store != nullptr && sysptr >= 0 ? store->gettext(sysptr + offset) : std::string();
}

bool tsee::slotflag(int offset) const {
    const tvirtualstorage* store = getstorage();
    return store != nullptr && sysptr >= 0 && store->getbool(sysptr + offset);
}

// Switches between browsing folders and showing the packed documents. The flag is set first
// because applysettings reads it to drop the user's masks and close the navigation panel; the
// payload is opened last, once those neutral settings are in the viewers.
void tsee::setdocumentmode(bool on) {
    documentmode = on;
    const auto show = [](tvirtuallink* link, bool visible) {
        if (link != nullptr) link->setvisible(visible);
    };
    show(homefolderlink, on);
    show(navlink, !on);
    show(editlink, !on);
    // Needs both conditions: saving is left out in document mode, and elsewhere depends on
    // saveoffered.
    show(savelink, !on && saveoffered);
    if (tabset != nullptr)
        for (int i = 0; i < tvirtualpages::maxpages; ++i)
            if (tvirtualpage* p = tabset->page(i))
                if (p->tabbutton != nullptr) p->tabbutton->setvisible(!on);
    if (document != nullptr) document->tempmarkings = on;
    applysettings();
    if (on) openpayload();
}

void tsee::openpayload() {
    if (document == nullptr) return;
    // Content read earlier is used again; the program file is read here when there is none yet.
    // The check below runs in both cases, so openpacked receives nothing that has not passed it.
    if (payloadcontent.empty()) readownpayload();
    std::string error;
    // The payload is outside input: a whole archive whose names stay inside its folder.
    if (!checkpayload(payloadstartname, payloadcontent, error)) {
        showerror(escapemarkup(error));
        return;
    }
    document->openpacked(payloadcontent, payloadstartname);
}

// Works out the settings in force, puts them into the viewers and returns whether a filter, the
// sizes or the enhancement changed. Document mode overrides the stored values with "*", no
// exclusion, no sizes and no enhancement, so a packed document looks the same whatever this page's
// settings are.
bool tsee::applysettings() {
    if (navigation == nullptr) return false;
    const std::string include = slotflag(slotinclude) && !documentmode ? slottext(slotincludemask) : "*";
    const std::string exclude = slotflag(slotexclude) && !documentmode ? slottext(slotexcludemask) : "";
    const bool enhanced = slotflag(slotenhance) && !documentmode;
    const uint8_t sizes = slotflag(slotsizes) && !documentmode ? 1 : 0;
    // Compared before the assignments below, which would otherwise make every comparison equal and
    // suppress the reload.
    const bool changed = include != navigation->includemasks || exclude != navigation->excludemasks ||
                         enhanced != enhance || sizes != navigation->showsizes;
    navigation->includemasks = include;
    navigation->excludemasks = exclude;
    navigation->showsizes = sizes;
    // Must be stored before the reload: the reloaded document's text goes through enhancetext,
    // which reads this flag.
    enhance = enhanced;
    if (changed && !documentmode) {
        // An empty address means nothing has been opened yet, so there is nothing to reload and
        // the next opening takes the new settings.
        if (!navigation->currentaddressvalue.empty()) navigation->reloadpage();
        if (document != nullptr && !document->currentaddressvalue.empty()) document->reloadpage();
    }
    // The panel is closed by giving it 0 percent, not by removing it, so its folder and selection
    // stay available. This is done on each call and does not count as a change in the result.
    if (split != nullptr) split->setsplitpercent(documentmode || !slotflag(slotnavigation) ? 0 : navigationpercent);
    return changed;
}

void tsee::settingsnotify(int phase) {
    try {
        if (phase == 3) applysettings();
    } catch (...) {
        swallowed();
    }
}

bool tsee::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        // The drop goes to the navigation alone; the document is left as it is here.
        if (navigation != nullptr) navigation->setfilepath(filename);
    } catch (...) {
        swallowed();
    }
    return false;
}

// Does the page's work by comparing counters instead of through events. The first pass restores
// the places; later passes look for finished loads and new openings. Each counter is stored before
// it is acted on, so that a step that throws is not repeated on every tick.
void tsee::tick() {
    try {
        if (!maytick(tickafterstart | tickwhenshowing) || navigation == nullptr || document == nullptr) return;
        const int64_t now = tickms();
        if (now >= nexttoolbarupdate) {
            updatetoolbar();
            // The toolbar has its own deadline, so its file tests do not run on each tick.
            nexttoolbarupdate = now + 500 * msfixed;
        }
        tio* io = getio();
        if (!started) {
            // Set before the loading starts, so a failure there does not restart it on the next
            // tick.
            started = true;
            if (!documentmode) {
                // A folder given as argument wins over the remembered one, and then the remembered
                // document is not reopened either, since it may belong to a different folder. With
                // neither, the navigation starts at "*".
                std::string folder = argumentfolder;
                if (folder.empty() && io != nullptr && io->loadsnippet(foldersnippet(), folder))
                    folder = fromportablepath(trim(folder));
                navigation->navigate(folder.empty() ? "*" : folder);
                std::string url;
                if (argumentfolder.empty() && io != nullptr && io->loadsnippet(urlsnippet(), url) && !trim(url).empty())
                    document->navigate(fromportablepath(trim(url)));
            }
        }
        // Document mode stops here, so viewing a payload does not overwrite the remembered folder
        // and document.
        if (documentmode || io == nullptr) return;
        // While a load is running the folder may still change, so the count is looked at after it
        // has ended.
        if (!navigation->loading && navigation->loadcount != lastnavigationloads) {
            lastnavigationloads = navigation->loadcount;
            io->savesnippet(foldersnippet(), toportablepath(navigation->currentfolder()));
        }
        if (!navigation->loading && navigation->opencount != lastnavigationopens) {
            // Comparing the count and not the file name lets the same file be opened a second
            // time.
            lastnavigationopens = navigation->opencount;
            // Every opening counts, a folder's too: only a chosen file that exists opens.
            const std::string chosen = navigation->selectedfile();
            if (!chosen.empty() && isfile(chosen)) document->navigate(chosen);
        }
        if (!document->loading && document->loadcount != lastdocumentloads) {
            lastdocumentloads = document->loadcount;
            std::string full;
            document->fulladdress(document->currentaddressvalue, full);
            // Saved in portable form; the first tick turns it back with fromportablepath. The two
            // conversions have to stay paired, here and for the folder.
            io->savesnippet(urlsnippet(), toportablepath(full));
        }
    } catch (...) {
        swallowed();
    }
}

void tsee::updatetoolbar() {
    if (navigation == nullptr || document == nullptr) return;
    // Touches a link when its state differs, so the repeated polling does not set the same state
    // again and again.
    const auto set = [](tvirtuallink* link, bool on) {
        if (link != nullptr && link->isenabled() != on) link->setenabled(on);
    };
    set(refreshlink, !navigation->loading &&
                         (!navigation->currentaddressvalue.empty() || !document->currentaddressvalue.empty()));
    std::string full;
    document->fulladdress(document->currentaddressvalue, full);
    set(editlink, tpageviewer::addresskind(document->currentaddressvalue) == 2 && isfile(full));
    set(previouslink, document->canback());
    set(nextlink, document->canforward());
    set(marklink, document->markingsavailable());
}

void tsee::onbutton(tobjectex* sender) {
    try {
        button(sender);
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
    // Runs after a failed command too, so that the links match the viewers at once without waiting
    // for the next timed update.
    updatetoolbar();
}

void tsee::button(tobjectex* sender) {
    if (sender == nullptr || navigation == nullptr || document == nullptr) return;
    if (sender == homefolderlink) {
        document->navigate("http://*/internalfolder/");
    } else if (sender == fullscreenlink) {
        // This flips a request and does not change the window itself.
        if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
    } else if (sender == navlink) {
        if (tvirtualstorage* store = getstorage(); store != nullptr && sysptr >= 0) {
            // The stored flag decides, not the present width: applysettings below reads it back to
            // size the split, so it has to be written first.
            store->setbool(sysptr + slotnavigation, slotflag(slotnavigation) ? 0 : 1);
            store->broadcast();
            store->changed();
        }
        applysettings();
    } else if (sender == refreshlink) {
        if (!navigation->currentaddressvalue.empty()) navigation->reloadpage();
        if (!document->currentaddressvalue.empty()) document->reloadpage();
    } else if (sender == findlink) {
        document->findtext();
    } else if (sender == editlink) {
        std::string full;
        document->fulladdress(document->currentaddressvalue, full);
        if (isfile(full)) shellopen(full, "");
    } else if (sender == savelink) {
        if (popmenu != nullptr) return; // not opened twice
        // The menu is built at each click, because its entries depend on the folder and document
        // shown at that moment.
        std::string menu = savemenu();
        const int32_t tag = popupmenutext(form, popmenu, menu);
        // Tag 0 means that no entry was chosen.
        if (tag != 0) savecommand(tag);
    } else if (sender == previouslink) {
        document->back();
    } else if (sender == nextlink) {
        document->forward();
    } else if (sender == previousmarklink || sender == nextmarklink) {
        document->jumptomarking(sender == nextmarklink);
    } else if (sender == menulink) {
        document->pagemenu();
    } else if (sender == marklink) {
        document->markermenu();
    } else if (sender == previouspagelink || sender == nextpagelink) {
        // Pages count from 0. With three pages, "next" on page 2 gives 3 and "previous" on page 0
        // gives -1; both fail the range test and the position stays. The horizontal position is
        // kept when the page changes.
        const int page = document->printcurrentpage() + (sender == nextpagelink ? 1 : -1);
        if (page >= 0 && page < int(document->pagetops.size()))
            document->setscrollpos({document->getscrollpos().first, document->pagetops[size_t(page)]});
    }
}

// Finds the folder and document that can be saved; each result is either empty or was found on
// disk. The document is looked for by its default file name inside the navigation's folder, not at
// its own address: folder "C:\docs\" and name "a.txt" give "C:\docs\a.txt". Without a folder there
// is therefore no document path.
void tsee::saveplaces(std::string& folder, std::string& documentpath) const {
    folder.clear();
    documentpath.clear();
    if (navigation == nullptr || document == nullptr) return;
    navigation->currentfolderpath(folder);
    if (!folder.empty()) folder = addbackslash(folder);
    if (folder.empty() || !plat::sys::folderexists(folder)) folder.clear();
    const std::string name = document->defaultfilename();
    documentpath = folder.empty() || name.empty() ? "" : folder + name;
    if (!documentpath.empty() && !isfile(documentpath)) documentpath.clear();
}

std::string tsee::savemenu() {
    // The payload is looked for once, so that the entries can be offered.
    if (!payloadlookedfor) readownpayload();
    std::string menu, folder, path;
    // An entry is enabled when the places it needs were found; writestandalone looks them up
    // again, as they may have changed while the menu was open.
    saveplaces(folder, path);
    tmenus* menus = getmenus();
    if (menus == nullptr) return menu;
    menus->additem(menu, captiontext("document only"), "", tolvex::hinttext("Save document only"), "",
                   tagdocumentonly, payloadlookedfor && !path.empty());
    menus->addsep(menu);
    menus->additem(menu, captiontext("document and folders"), "", tolvex::hinttext("Save document and folders"), "",
                   tagdocumentandfolders, payloadlookedfor && !path.empty() && !folder.empty());
    menus->additem(menu, captiontext("folders"), "", tolvex::hinttext("Save folders"), "", tagfolders,
                   payloadlookedfor && !folder.empty());
    return menu;
}

void tsee::savecommand(int32_t tag) {
    try {
        if (tag != tagdocumentonly && tag != tagdocumentandfolders && tag != tagfolders) return;
        std::string path = lastprogramfile, entry;
        // A false result ends the command without a message.
        if (!savefiledialog(this, safecaptiontext("standalone document viewer") + " (exe)" + crlf, "", path, entry,
                            ""))
            return;
        std::string error;
        if (!writestandalone(path, tag, error)) {
            showerror(escapemarkup(error.empty() ? "Task failed" : error));
            return;
        }
        // Kept after a successful save, so a failed attempt does not replace the file name offered
        // next time.
        lastprogramfile = path;
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

// Collects the files, packs the program, joins the two and writes the result. Any failing step
// returns false with the reason in error; the text set first serves the early returns that have
// none of their own.
bool tsee::writestandalone(const std::string& path, int32_t tag, std::string& error) {
    error = "Task failed";
    std::string folder, documentpath;
    saveplaces(folder, documentpath);
    // The folder is required even for a single document, because the document's path is built from
    // it.
    if (folder.empty() || (tag != tagfolders && documentpath.empty())) return false;
    // This is the one difference between "folders" and "document and folders": both pack the same
    // tree, but an empty start name leaves the reader without a document to begin with.
    std::string start = tag == tagfolders ? "" : extractname(documentpath);
    std::string archive;
    const std::string source = tag == tagdocumentonly ? documentpath : folder + "*";
    if (!tmisc::archivefolder(source, tag != tagdocumentonly, payloadlimit * fixedone, archive, error)) return false;
    tmisc* misc = getmisc();
    std::string program;
    if (misc == nullptr ||
        !misc->packprogram("/explore", "", apptitle, "", "", "", "", "", false, program, error, programbytes))
        return false;
    std::string data = buildpayloadfile(program, start, archive);
    program.clear();
    archive.clear();
    tio* io = getio();
    if (io == nullptr || !io->savefile(path, data, error)) return false;
    // The permission belongs to an existing file, so it is set after the save.
    if (!plat::sys::setexecutable(path)) {
        error = "Task failed";
        return false;
    }
    error.clear();
    return true;
}

// Replaces the text when enhancement is on and the document is an existing local file; in all
// other cases the text stays as it came. The file test matters because the page is built from the
// other files in its folder.
void tsee::enhancetext(std::string& text) const {
    if (!enhance || document == nullptr || navigation == nullptr) return;
    if (tpageviewer::addresskind(document->currentaddressvalue) != 2) return;
    std::string full;
    document->fulladdress(document->currentaddressvalue, full);
    if (!isfile(full)) return;
    text = enhancedpage(text, full, navigation->includemasks, navigation->excludemasks);
}

// Builds a page from a plain text and the names of the files around it. "index.txt" becomes a
// numbered list of the documents and its own text is not shown. Any other text keeps its lines,
// with names of neighbouring documents turned into links and picture names into images.
std::string tsee::enhancedpage(const std::string& raw, const std::string& documentpath,
                               const std::string& includemasks, const std::string& excludemasks) {
    std::string text = raw;
    // Done before any markup is added, since the page's own tags would be escaped as well.
    replaceall(text, "<", "&lt;");
    replaceall(text, ">", "&gt;");
    const std::string folder = extractpath(documentpath);
    std::vector<std::string> names;
    scanfolder(folder + "*", "", 0, &names);
    // Longer names go to the linker ahead of shorter ones, so that "note 10.txt" is tried before
    // "note 1.txt", whose stem is part of it.
    longestfirst(names);
    std::vector<namepart> documents, pictures;
    for (const std::string& name : names) {
        // A document has to pass the user's masks and also be of a text type. Pictures are chosen
        // by type alone, so the default mask "*.txt" does not take them out of the page.
        if (matchmasks(name, includemasks.empty() ? "*" : includemasks) && matchmasks(name, "*.txt;*.htm;*.html") &&
            !(excludemasks.empty() ? false : matchmasks(name, excludemasks)))
            documents.push_back(splitname(name));
        else if (matchmasks(name, "*.bmp;*.jpg;*.gif;*.san"))
            pictures.push_back(splitname(name));
    }
    std::string lines;
    if (sametext(extractname(documentpath), "index.txt")) {
        std::vector<namepart> sorted = documents;
        // Undoes the longest-first order for reading. Case is ignored, and the stable sort leaves
        // stems that differ in case alone, or in extension, in their previous order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const namepart& a, const namepart& b) {
            return lowercase(a.stem) < lowercase(b.stem);
        });
        lines = "<hr>" + crlf + "<font size=4 color=blue><b>" + captiontext("files") + "</b></font><br>";
        int number = 0;
        for (const namepart& d : sorted) {
            const std::string target = quotedor(d.stem + d.extension);
            const std::string caption = attributeescaped(d.stem);
            lines += crlf + bulletprefix + std::to_string(++number) + ". " +
                     (target.empty() ? caption : "<a href=" + target + ">" + caption + "</a>") + "<br>";
        }
    } else {
        // Pictures match with their extension, documents without.
        std::vector<std::string> walk;
        for (const namepart& p : pictures)
            walk.push_back(p.stem + p.extension);
        for (const namepart& d : documents)
            walk.push_back(d.stem);
        const tnamelinker linker(walk, plat::validutf8(raw));
        // The index counts through the walk list, pictures first and documents after them. With
        // two pictures, index 3 is documents[1]. Changing the order in which walk is filled breaks
        // this subtraction.
        const auto replace = [&](size_t index, const std::string& written) {
            if (index < pictures.size()) {
                const std::string src = quotedor(pictures[index].stem + pictures[index].extension);
                return src.empty() ? src : "<img src=" + src + ">";
            }
            const namepart& d = documents[index - pictures.size()];
            const std::string href = quotedor(d.stem + d.extension);
            // The link shows the name as written in the text, while its target uses the file's own
            // name.
            return href.empty() ? href : "<a href=" + href + ">" + written + "</a>";
        };
        // Starts as true so that the first line with text becomes a heading, like any line after
        // an empty one. "Trees", "Oak", "", "Birds" gives a heading, a bullet, an empty line and a
        // heading.
        bool previousempty = true, first = true;
        for (const std::string& line : documentlines(text)) {
            const bool empty = line.empty() || line == " ";
            std::string out;
            if (!empty) {
                const std::string linked = linker.link(line, replace);
                // Tested before the picture case, so a picture name that opens a paragraph is set
                // as a heading. A line starting with "<img" can come from the linker alone,
                // because the text's own "<" was escaped above.
                if (previousempty)
                    out = "<hr><font size=4 color=blue><b>" + linked + "</b></font><br>";
                else if (linked.compare(0, 4, "<img") == 0)
                    out = linked + "<br>";
                else
                    out = bulletprefix + linked + "<br>";
            }
            previousempty = empty;
            // Empty lines add their line break too, so the page's source keeps the line structure
            // of the text.
            lines += (first ? "" : crlf) + out;
            first = false;
        }
    }
    std::string background;
    if (isfile(folder + "background.bmp")) background = "background=\"background.bmp\" ";
    // The lines are markup by now and go in unchanged, while the document's path is plain text and
    // is escaped here. The tail closes the font and paragraph opened ahead of the navigation
    // links.
    return "<html>\r\n<head>\r\n<title>Explore</title>\r\n</head>\r\n<body " + background + ">" + crlf +
           "<p wordwrap=true><font face=\"arial\" size=3>" + crlf + "<font size=2>&nbsp;<a href=\"index.txt\">Index</a>" +
           "&nbsp;<a href=\"http://*/uc.back\">&lt;&lt;" + captiontext("back") + "</a>&nbsp;" +
           "<a href=\"http://*/uc.forward\">" + captiontext("forward") + "&gt;&gt;</a>&nbsp;Viewing: " +
           attributeescaped(documentpath) + "</font>" + lines + "</font></p>";
}

} // namespace tolvex
