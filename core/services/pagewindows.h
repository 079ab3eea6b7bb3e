// Shell services the page viewer calls: small windows that show a page of the program's markup,
// the favourite folders list of the file dialogs, and the image formats' descriptive names.
#pragma once

#include <string>

namespace tolvex {

// A page of markup in a window of its own, width x height, in the middle of the work area; the
// one window is reused, and its close button hides it.
void showpagewindow(const std::string& title, const std::string& icon, int width, int height,
                    const std::string& markup);
void closepagewindow();
bool pagewindowshown();

// What the last showpagewindow was given: for tests.
struct tpagewindowrecord {
    std::string title, icon, markup;
    int width = 0, height = 0;
    int count = 0;
};
const tpagewindowrecord& lastpagewindow();

// The favourite folders: one folder a line with a trailing backslash, "//" comments kept,
// duplicates removed; empty when the settings may not be saved.
std::string loadfavfolders();
void savefavfolders(const std::string& list);

// The descriptive name of an image format by its extension; false and empty when unknown.
bool imageformatcaption(const std::string& extension, std::string& name);

} // namespace tolvex
