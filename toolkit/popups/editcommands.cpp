/*
 * Turns a menu pick or a shortcut key into a command code and runs it through the caller's canrun
 * and run callbacks, showing errortext when run fails.
 */
#include "toolkit/popups/editcommands.h"

#include <utility>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "toolkit/errorbox.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

void showeditmenu(tvirtualform* owner, tpopmenu*& holder, const editcodetest& canrun, const editcodetest& run,
                  const std::string& errortext) {
    int32_t code = 0;
    try {
        std::vector<std::pair<int32_t, bool>> offers;
        for (int32_t c : {editcut, editcopyall, editcopy, editpaste, editdelete, editselectall, editupper, editlower,
                          editedit, editprint, editprintmarkers})
            offers.emplace_back(c, canrun(c));
        code = popupeditmenu(owner, holder, offers);
    } catch (...) {
        swallowed();
    }
    // Code 0 means no pick or an exception above, so run is skipped. errortext is a reference read
    // after run, so it can carry what the failing command wrote.
    if (code != 0 && !run(code)) showerror(escapemarkup(errortext));
}

bool runeditshortcut(const std::string& key, std::span<const editshortcut> rows, const editcodetest& canrun,
                     const editcodetest& run, const std::string& errortext) {
    for (const editshortcut& r : rows) {
        if (key != r.key) continue;
        // The first row with the key decides: if its command cannot run now, later rows are not
        // tried.
        if (!canrun(r.code)) return false;
        if (!run(r.code) && r.reports) showerror(escapemarkup(errortext));
        return true;
    }
    return false;
}

} // namespace tolvex
