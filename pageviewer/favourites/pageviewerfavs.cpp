/*
 * Shows the user's favourite folders as a page of links and turns clicks on them into actions on
 * the file viewer beside it. Each folder becomes a "uc.cmd?" address, which the viewer's command
 * handling passes to oncommand, and the handler set in the constructor gives it to command. That
 * either points the file viewer at the folder, puts the file viewer's current folder into the list
 * and rebuilds the page, or opens the list's text file.
 */
#include "pageviewer/favourites/pageviewerfavs.h"

#include "core/diag/swallowed.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/pagewindows.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"

namespace tolvex {

namespace {

const char crlf[] = "\r\n";

} // namespace

tpageviewerfavs::tpageviewerfavs(tvirtualform* owner, tpageviewer* files, tvirtualcontrol* host)
    : tpageviewer(owner), fileviewer(files) {
    tabhost = host;
    oncommand = [this](tpageviewer*, std::string& text) {
        command(text);
        // Whatever is left in the text becomes the command's reply, so it is emptied.
        text.clear();
    };
    setpreset(5);
    showpage();
}

void tpageviewerfavs::buildpage(std::string& out) const {
    std::string entries;
    const std::string list = loadfavfolders();
    size_t from = 0;
    while (from < list.size()) {
        size_t to = list.find('\n', from);
        if (to == std::string::npos) to = list.size();
        std::string line = list.substr(from, to - from);
        from = to + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Drops the closing backslash, so that the name is the last step: "C:\Docs\" gives "Docs",
        // shown as "(C:) Docs". A line of one character leaves nothing and shows "?".
        const std::string bare = line.substr(0, line.size() - 1);
        std::string name = bare.substr(bare.find_last_of('\\') == std::string::npos ? 0 : bare.find_last_of('\\') + 1);
        if (name.empty()) name = "?";
        if (line.size() > 1) name = "(" + uppercase(line.substr(0, 2)) + ") " + name;
        std::string target;
        const std::string inner = "<img src=\"http://*/folder.tep\">" + attributeescaped(name);
        entries +=
            " " +
            (quotedtarget("http://*/uc.cmd?" + line, target) ? "<a href=" + target + ">" + inner + "</a>" : inner) +
            "<br>" + crlf;
    }
    if (entries.empty()) entries = "(" + captiontext("empty") + ")";
    std::string edits;
    if (datawritable)
        edits = " <a href=\"http://*/uc.cmd?add\">" + captiontext("add") + "</a>  <a href=\"http://*/uc.cmd?edit\">" +
                captiontext("edit") + "</a> ";
    out = std::string("<html><body wordwrap=false bgcolor=background text=font link=font alink=alink>") + crlf +
          "<h2><img src=http://*/fav32.tep>" + captiontext("favourites") + "</h2>" + edits + "<hr>" + crlf + entries +
          "</html>";
}

void tpageviewerfavs::showpage() {
    std::string page;
    buildpage(page);
    showmarkup(page);
}

void tpageviewerfavs::command(const std::string& text) {
    try {
        const std::string word = lowercase(text);
        if (word == "add") {
            // Empty when the file viewer shows something other than a folder; then nothing is
            // added. A new folder goes to the top of the list.
            const std::string folder = fileviewer ? fileviewer->currentfolder() : "";
            if (folder.empty()) return;
            savefavfolders(folder + crlf + loadfavfolders());
            showpage();
        } else if (word == "edit") {
            const std::string list = loadfavfolders();
            if (list.empty()) savefavfolders(list);
            shellopen(makerfolder("System\\Critical\\Settings") + "favfolders.txt", "");
        } else if (fileviewer != nullptr) {
            fileviewer->setfilepath(text);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
