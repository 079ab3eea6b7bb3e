/*
 * Appends the fixed list of edit commands to a caller's menu text through the menu service,
 * translating captions and hints on the way.
 */
#include "toolkit/menus/editmenu.h"

#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "toolkit/images/editmenuicons.h"
#include "toolkit/menus/menus.h"

namespace tolvex {

void buildeditmenu(std::string& menu) {
    // The tag picks the icon and later identifies the entry, for instance when enablebytag
    // switches it on.
    struct item {
        int tag;
        std::string caption, shortcut, hint;
    };
    // Shortcut letters match the caption's & letter except for print, since CTRL+P already belongs
    // to paste.
    const item items[] = {
        {1, "Cu&t", "CTRL+T", "Delete to clipboard"},
        {2, "&Copy", "CTRL+C", "Copy to clipboard"},
        {9, "Copy &All", "CTRL+A", "Copy all to clipboard"},
        {3, "&Paste", "CTRL+P", "Insert clipboard content"},
        {4, "&Delete", "CTRL+D", "Remove"},
        {8, "&Select All", "CTRL+S", "Highlight all content"},
        {0, "-", "", ""},
        {5, "&Upper" + std::string(" ") + "Case", "CTRL+U", "Make upper case - ABCD"},
        {6, "&Lower" + std::string(" ") + "Case", "CTRL+L", "Make lower case - abcd"},
        {7, "&Edit", "CTRL+E", "Modify content"},
        {12, "P&rint", "CTRL+X", "Show print window"},
        {13, "print &markers", "", "Tick: Show print related guides and information"},
    };
    // Without the menu service the caller's text stays untouched.
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    for (const item& i : items) {
        if (i.caption == "-")
            menus->addsep(menu);
        else
            menus->additem(menu, captiontext(i.caption), editmenuicon(i.tag), hinttext(i.hint), i.shortcut, i.tag,
                           false);
    }
}

} // namespace tolvex
