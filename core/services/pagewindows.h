// Shell services the page viewer calls: the page window that shows a page of the program's
// markup, the favourite folders list of the file dialogs, the bookmarks page, and the image
// formats' descriptive names. They forward to the shell's service object.
#pragma once

#include <string>

namespace tolvex {

class tobjectex;
class tvirtualcontrol;

// A page of markup in a modal page window with a head bar (title and icon), centred, height x
// width; true when a link closed it accepted.
bool showpagewindow(const std::string& title, const std::string& icon, int height, int width,
                    const std::string& markup);

// The favourite folders: one folder a line with a trailing backslash, "//" comments kept,
// duplicates removed; empty when the settings may not be saved.
std::string loadfavfolders();
void savefavfolders(const std::string& list);

// The bookmarks page for a page viewer (or a tabbed host of them); the chosen bookmark opens
// in it. True when something opened.
bool showbookmarks(tobjectex* anchor, tvirtualcontrol* page);

// The descriptive name of an image format by its extension; false and empty when unknown.
bool imageformatcaption(const std::string& extension, std::string& name);

} // namespace tolvex
