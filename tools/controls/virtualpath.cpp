/*
 * Lets the user pick a folder by clicking the button: the current folder seeds the question, and
 * the answer becomes the button's value.
 */
#include "tools/controls/virtualpath.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/startup/folders.h"
#include "toolkit/icons/builtinicons.h"

namespace tolvex {

tvirtualpath::tvirtualpath(tvirtualform* owner)
    : tpickerbutton(owner, captiontext("< no folder specified >"),
                    "Specify custom Folder. A \"Browse for Folder\" window will display, select Folder and click "
                    "\"OK\" button",
                    builtinicon("*nav*")) {}

void tvirtualpath::click() {
    try {
        if (isenabled()) {
            std::string chosen = addbackslash(folder());
            // A false result keeps the old folder.
            if (askfolder(this, chosen)) setpath(chosen);
        }
        // The base click runs for a disabled button too; only the question is skipped.
        tpickerbutton::click();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
