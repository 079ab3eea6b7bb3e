// The two user lists of the settings folder, their pages of links, and the commands of those
// links.
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "pageviewer/viewer/tabbedviewers.h"
#include "platform/sys/paths.h"

#include <vector>

namespace tolvex {

namespace {

// The lines, each ended by CR LF, later duplicates (any case) dropped.
std::string dedupedlines(const std::vector<std::string>& lines) {
    // Joined first because the duplicate check works on one text, not on a list of lines.
    std::string text = joinlines(lines);
    tmisc::dedupetext(text);
    return text;
}

std::string settingsfile(const char* name) {
    return makerfolder("System\\Critical\\Settings\\") + name;
}

std::string loadlist(const char* name) {
    // Without maywrite the settings folder is not even read: callers see an empty list, and
    // savelist likewise drops what they save.
    if (!maywrite) return {};
    std::string data, error;
    // A failed load looks like an empty list to the callers; whatever it left in data is dropped.
    if (!getio()->loadfile(settingsfile(name), data, error)) data.clear();
    return data;
}

void savelist(const char* name, std::string data) {
    if (!maywrite) return;
    std::string folder, error;
    // The folder is created before the save, as settingsfile only builds a path. The error text
    // goes nowhere, so a failed save is silent.
    makerfoldercreate("System\\Critical\\Settings\\", true, folder);
    getio()->savefile(settingsfile(name), data, error);
}

// A command link of the pages.
std::string commandlink(const std::string& command, const std::string& caption) {
    // Only the command is escaped. The caption goes in as markup, so pass text that can stand in a
    // page as it is.
    return "<a href=\"http://*/uc.cmd?" + attributeescaped(command) + "\">" + caption + "</a>";
}

// Ends inside an open h2: both markup builders add their caption and then close the heading
// themselves.
const char* const pagebody = "<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>\r\n"
                             "<h2><img src=http://*/fav32.tep>";

} // namespace

// Makes a piece of a bookmark line fit for storing. Angle brackets become round ones in either
// mode. Mode 1 is for titles: a star there would be taken for the divider between title and
// address, so it becomes #. Mode 0 is for addresses and whole lines: it leaves stars alone and
// turns double quotes into single ones. The title "A*B <c>" gives "A#B (c)" in mode 1.
std::string tmisc::bookmarkpart(const std::string& text, int mode) {
    std::string out = text;
    for (char& c : out) {
        if (c == '<')
            c = '(';
        else if (c == '>')
            c = ')';
        else if (mode == 0 && c == '"')
            c = '\'';
        else if (mode == 1 && c == '*')
            c = '#';
    }
    return out;
}

std::string tmisc::cleanbookmarks(const std::string& text) {
    std::vector<std::string> kept;
    // Lines of one character or none are dropped. Cleaning comes before the duplicate check, so
    // lines that differ only in replaced characters become one.
    for (const std::string& line : splitlines(text))
        if (line.size() > 1) kept.push_back(bookmarkpart(line, 0));
    return dedupedlines(kept);
}

std::string tmisc::cleanfavfolders(const std::string& text, bool portable) {
    std::vector<std::string> kept;
    for (std::string line : splitlines(text)) {
        // A line counts as a folder if it begins with two backslashes or two slashes, or has a
        // colon as its second character: "C:\Music" stays, "Music" is dropped.
        const bool network = line.compare(0, 2, "\\\\") == 0;
        const bool drive = line.size() >= 2 && line[1] == ':';
        if (!network && !drive && line.compare(0, 2, "//") != 0) continue;
        line = portable ? toportablepath(line) : fromportablepath(line);
        // Every kept line ends in a backslash. That lets "C:\Music" and "C:\Music\" meet as
        // duplicates, and favfoldersmarkup relies on it when it cuts the last character of a line.
        if (line.empty() || line.back() != '\\') line += '\\';
        kept.push_back(line);
    }
    return dedupedlines(kept);
}

void tmisc::splitbookmark(const std::string& line, std::string& title, std::string& address) {
    // The first star divides, so an address may hold stars but a title may not: "News*a*b" gives
    // "News" and "a*b". A line without a star is both title and address.
    const size_t star = line.find('*');
    title = line.substr(0, star);
    address = star == std::string::npos ? line : line.substr(star + 1);
}

void tmisc::loadbookmarks(bool addressesonly, std::string& text) {
    text.clear();
    try {
        text = cleanbookmarks(loadlist("bookmarks.txt"));
        // The short form serves the opening of all links: one address to a line, each ended by CR
        // LF.
        if (!addressesonly) return;
        std::string addresses, title, address;
        for (const std::string& line : splitlines(text)) {
            splitbookmark(line, title, address);
            addresses += address + "\r\n";
        }
        text = addresses;
    } catch (...) {
        swallowed();
    }
}

void tmisc::savebookmarks(const std::string& text) {
    try {
        // Cleaned on the way out as well as in, since links come from pages and the file itself
        // can be opened for editing.
        savelist("bookmarks.txt", cleanbookmarks(text));
    } catch (...) {
        swallowed();
    }
}

void tmisc::loadfavfolders(std::string& text) {
    text.clear();
    try {
        text = cleanfavfolders(loadlist("favfolders.txt"), false);
    } catch (...) {
        swallowed();
    }
}

void tmisc::savefavfolders(const std::string& text) {
    try {
        // The file keeps portable paths; loadfavfolders turns them back on reading.
        savelist("favfolders.txt", cleanfavfolders(text, true));
    } catch (...) {
        swallowed();
    }
}

std::string tmisc::favfoldersmarkup(const std::string& currentfolder) {
    std::string list;
    loadfavfolders(list);
    std::string entries;
    for (const std::string& line : splitlines(list)) {
        // The name is what follows the last inner backslash: "C:\Music\Old\" loses its final one
        // and shows as "(C:) Old". A line that is a lone backslash has no name left and shows as
        // "?".
        const std::string inner = line.substr(0, line.size() - 1);
        std::string name = inner.substr(inner.rfind('\\') == std::string::npos ? 0 : inner.rfind('\\') + 1);
        if (name.empty()) name = "?";
        if (line.size() > 1) name = "(" + uppercase(line.substr(0, 2)) + ") " + name;
        // Folder names may hold markup characters: escaped in the text and the address alike.
        entries += "<a href=\"http://*/uc.cmd?11" + attributeescaped(line) + "\"> <img src=http://*/folder.tep>" +
                   attributeescaped(name) + "</a><br>\r\n";
    }
    if (entries.empty()) entries = "(" + captiontext("empty") + ")";
    std::string commands;
    if (datawritable) {
        if (!currentfolder.empty())
            commands += " " + commandlink("10[addpath]" + currentfolder, captiontext("add")) + " ";
        commands += " " + commandlink("10[editpaths]", captiontext("edit")) + " ";
    }
    return pagebody + captiontext("favourite folders") + "</h2>" + commands + "<hr>\r\n" + entries + "</html>";
}

bool tmisc::choosefavfolder(tobjectex* anchor, std::string& folder) {
    try {
        // Built before the window opens, because folder first gives the add link its path and is
        // then handed over to take the window's result.
        const std::string markup = favfoldersmarkup(folder);
        return pagewindow(anchor, 400, folder, "", "", markup, 300);
    } catch (...) {
        swallowed();
        return false;
    }
}

std::string tmisc::bookmarksmarkup(const std::string& pageline, const std::string& alllines, bool severalpages) {
    std::string list;
    loadbookmarks(false, list);
    std::string entries, title, address;
    const std::vector<std::string> lines = splitlines(list);
    for (const std::string& line : lines) {
        splitbookmark(line, title, address);
        entries += "<a href=\"http://*/uc.cmd?11" + attributeescaped(address) + "\"> <img src=http://*/fav.tep>" +
                   attributeescaped(title) + "</a><br>\r\n";
    }
    if (entries.empty()) entries = "(" + captiontext("empty") + ")";
    std::vector<std::string> commands;
    // An empty pageline or alllines means there is nothing to add, so its link is left out.
    // alllines holds several lines, which pagebracketcommand puts in front of the list in one
    // piece.
    if (!pageline.empty()) commands.push_back(commandlink("10[addbookmark]" + pageline, captiontext("add page")));
    if (!alllines.empty()) commands.push_back(commandlink("10[addbookmark]" + alllines, captiontext("add all")));
    // Offered from two links upwards and just with a tab host, as showbookmarks can open a list
    // only in tabs.
    if (lines.size() > 1 && severalpages)
        commands.push_back(commandlink("11[openallbookmarks]", captiontext("open all")));
    commands.push_back(commandlink("10[editbookmarks]", captiontext("edit")));
    std::string joined;
    for (const std::string& c : commands)
        joined += (joined.empty() ? "" : " | ") + c;
    return pagebody + captiontext("bookmarks") + "</h2> " + joined + "<hr>\r\n" + entries + "</html>";
}

// Builds the line that the add commands store, or leaves it empty when there is no viewer, no
// address or an error. The title loses its stars and the address keeps them, so splitbookmark can
// take the line apart again: "Top*10" at "a*b" gives "Top#10*a*b".
void tmisc::bookmarkline(tpageviewer* viewer, std::string& line) {
    line.clear();
    if (viewer == nullptr) return;
    try {
        std::string address;
        viewer->fulladdress(viewer->currentaddressvalue, address);
        if (address.empty()) return;
        const std::string title = viewer->title.empty() ? captiontext("untitled") : viewer->title;
        line = bookmarkpart(title, 1) + "*" + bookmarkpart(address, 0);
    } catch (...) {
        swallowed();
        line.clear();
    }
}

bool tmisc::showbookmarks(tobjectex* anchor, tvirtualcontrol* page) {
    try {
        if (page == nullptr) return false;
        auto* tabs = dynamic_cast<ttabbedviewers*>(page);
        tpageviewer* current = nullptr;
        std::string pageline, alllines;
        bool several = false;
        if (tabs != nullptr) {
            current = tabs->current();
            several = true;
        } else {
            current = dynamic_cast<tpageviewer*>(page);
            if (current == nullptr) return false;
            tabs = dynamic_cast<ttabbedviewers*>(current->tabhost);
            several = tabs != nullptr;
        }
        // current may still be null here; bookmarkline then gives an empty line, and the page gets
        // no link for adding it.
        bookmarkline(current, pageline);
        if (tabs != nullptr) {
            // The lines of all tabs, for "add all" when more than one page gave one.
            int given = 0;
            for (int i = 0; i < tabs->count(); ++i) {
                std::string line;
                bookmarkline(tabs->page(i), line);
                if (line.empty()) continue;
                alllines += (alllines.empty() ? "" : "\r\n") + line;
                ++given;
            }
            if (given < 2) alllines.clear();
        }
        std::string result;
        if (!pagewindow(anchor, 500, result, "", "", bookmarksmarkup(pageline, alllines, several), 300)) return false;
        if (result.empty()) return false;
        const std::vector<std::string> addresses = splitlines(result);
        // A result without line ends is one chosen link and replaces the current page. The list
        // for opening all ends its lines with CR LF, so even a list of one address goes to a new
        // tab.
        if (addresses.size() == 1 && result.find_first_of("\r\n") == std::string::npos) {
            if (current == nullptr) return false;
            current->navigate(result);
            return true;
        }
        if (tabs == nullptr) return false;
        bool opened = false;
        for (const std::string& address : addresses) {
            if (address.empty()) continue;
            tabs->newpage(address, false);
            opened = true;
        }
        return opened;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Runs a command such as "[addpath]C:\Music\". The command word may be in any case; the argument
// keeps its own. text is also the answer: opening all puts the addresses there and choosing a
// folder the path, while the other commands leave it as it came.
void tmisc::pagebracketcommand(tpageviewer*, std::string& text) {
    try {
        const size_t close = text.find(']');
        if (text.empty() || text[0] != '[' || close == std::string::npos) return;
        const std::string command = lowercase(text.substr(0, close + 1));
        const std::string argument = text.substr(close + 1);
        auto edit = [](const char* name, bool empty) {
            // An empty list may mean that there is no file yet, so an empty one is written first
            // to give the shell something to open.
            if (empty) savelist(name, "");
            shellopen(settingsfile(name), "");
        };
        std::string list;
        if (command == "[addpath]") {
            loadfavfolders(list);
            // New entries go in front. As the first of two equal lines is kept, adding a folder
            // again moves it to the top.
            savefavfolders(argument + "\r\n" + list);
        } else if (command == "[editpaths]") {
            loadfavfolders(list);
            edit("favfolders.txt", list.empty());
        } else if (command == "[addbookmark]") {
            loadbookmarks(false, list);
            savebookmarks(argument + "\r\n" + list);
        } else if (command == "[openallbookmarks]") {
            loadbookmarks(true, text);
        } else if (command == "[editbookmarks]") {
            loadbookmarks(false, list);
            edit("bookmarks.txt", list.empty());
        } else if (command == "[selectfolder]") {
            std::string folder = argument;
            // If no folder is chosen, text becomes the argument, which is the old folder without
            // the command word.
            text = askfolder(nullptr, folder) ? folder : argument;
        }
        // "[getform]" needs the viewer's forms, which this viewer does not have yet.
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
