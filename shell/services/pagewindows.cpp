// The page windows and the favourite folders list, as far as the viewer needs them now: the page
// window records what it was asked to show, and the list is kept in memory for the process.
#include "core/services/pagewindows.h"

#include "core/general/textroutines.h"
#include "core/startup/programvalues.h"
#include "shell/services/imageformattable.h"

#include <vector>

namespace tolvex {

namespace {

tpagewindowrecord lastwindow;
std::string favourites;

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
