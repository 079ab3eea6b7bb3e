// The pop-up list: a list of text lines with an optional small title and a "close" link, shown
// at a point until a line is picked; it gives back the chosen line and its index.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/popups/pop.h"

namespace tolvex {

class tvirtuallist;

class tpoplist : public tpop {
public:
    explicit tpoplist(tvirtualform* owner = nullptr);
    ~tpoplist() override;

    tvirtualcontrol* title = nullptr;
    tvirtualcontrol* closelink = nullptr;
    tvirtuallist* list = nullptr;
    // Set by the caller before the showing; the selection is read back after it.
    std::string linestext; // LF or CR LF separated
    std::string selectedtext;
    int32_t selectedindex = 0;
    int32_t visiblerows = 10;
    std::string titletext;
    uint8_t closelinkshown = 1;
    tnotifyevent onchange; // the list's cursor moved

    // Shows the lines at (x, y) as high as its rows; true when a line was accepted.
    bool popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width);
    bool popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width, int height) override;
    // Ends the showing accepted (no picked event).
    void itempicked(tvirtualcontrol* control) override;
    void setrowicon(const std::string& picture);
    // The close link accepts; a change of the list records the selection.
    void listnotify(tobjectex* sender);
    // The height the pop-up takes for its lines.
    int computedheight() const;
};

} // namespace tolvex
