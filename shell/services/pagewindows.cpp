// The page windows and the favourite folders list, as far as the viewer needs them now: one plain
// framework window that shows the page (reused, hidden by its close button), and the list kept in
// memory for the process.
#include "core/services/pagewindows.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/win/win.h"
#include "shell/services/imageformattable.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"

#include <algorithm>
#include <vector>

namespace tolvex {

namespace {

tpagewindowrecord lastwindow;
std::string favourites;
tvirtualform* pagewindow = nullptr;
tvirtualcontrol* pagebody = nullptr; // below the head bar; the viewer fills it
tpageviewer* pageview = nullptr;

// The list cleaned: only drive paths, network paths and "//" comments, folders with one
// trailing backslash, each once (compared without regard to case).
std::string cleanfavourites(const std::string& list) {
    std::vector<std::string> seen;
    std::string out;
    size_t from = 0;
    while (from < list.size()) {
        size_t to = list.find('\n', from);
        if (to == std::string::npos) to = list.size();
        std::string line = trim(list.substr(from, to - from));
        from = to + 1;
        if (line.size() <= 1) continue;
        const bool comment = line.compare(0, 2, "//") == 0;
        if (!comment && line[1] != ':' && line.compare(0, 2, "\\\\") != 0) continue;
        if (!comment && line.back() != '\\') line += '\\';
        const std::string key = lowercase(line);
        bool dupe = false;
        for (const std::string& s : seen)
            dupe = dupe || s == key;
        if (dupe) continue;
        seen.push_back(key);
        out += line + "\r\n";
    }
    return out;
}

} // namespace

void showpagewindow(const std::string& title, const std::string& icon, int width, int height,
                    const std::string& markup) {
    lastwindow.title = title;
    lastwindow.icon = icon;
    lastwindow.width = width;
    lastwindow.height = height;
    lastwindow.markup = markup;
    ++lastwindow.count;
    try {
        if (pageview == nullptr) {
            closepagewindow();
            pagewindow = new tvirtualform();
            // The body below the head bar, as a dialog's; the viewer fills it.
            pagebody = pagewindow->addcontrol(pagewindow->rootpage, "page", "", placenone);
            if (pagebody == nullptr) return;
            pagebody->border = 0;
            pageview = dynamic_cast<tpageviewer*>(pagewindow->addcontrol(pagebody, "PAGEVIEWER", "", placenone));
            if (pageview == nullptr) return;
        }
        const plat::rect work = plat::win::workarea();
        const int left = work.left + std::max((work.width() - width) / 2, 0);
        const int top = work.top + std::max((work.height() - height) / 2, 0);
        pagewindow->setcaption(title);
        pagewindow->setbounds({left, top, left + width, top + height});
        pagewindow->show();
        pagewindow->arrange();
        tvirtualheader* head = pagewindow->header;
        const int below = head != nullptr && head->visible ? head->preferredheight() : 0;
        const tvirtualcontrol* root = pagewindow->rootpage;
        const int w = root->clientwidth(), h = std::max(root->clientheight() - below, 0);
        pagebody->setboundsex(0, below, w, h, true);
        pageview->setboundsex(0, 0, w, h, true);
        pagewindow->arrange();
        pageview->showmarkup(markup);
    } catch (...) {
        swallowed();
    }
}

bool pagewindowshown() {
    return pagewindow != nullptr && pagewindow->isvisible();
}

void closepagewindow() {
    pageview = nullptr;
    pagebody = nullptr;
    if (pagewindow != nullptr) tvirtualform::freeform(pagewindow);
}

const tpagewindowrecord& lastpagewindow() {
    return lastwindow;
}

std::string loadfavfolders() {
    return datawritable ? favourites : std::string();
}

void savefavfolders(const std::string& list) {
    if (datawritable) favourites = cleanfavourites(list);
}

bool imageformatcaption(const std::string& extension, std::string& name) {
    return imageformatname(extension, name);
}

} // namespace tolvex
