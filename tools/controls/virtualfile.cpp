/*
 * Opens the file dialog from a button and keeps the chosen path as the button's value, optionally
 * sharing the last path and filter entry with other pickers through static members.
 */
#include "tools/controls/virtualfile.h"

#include "core/diag/swallowed.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "shell/services/imageformattable.h"
#include "toolkit/icons/builtinicons.h"

namespace tolvex {

std::string tvirtualfile::lastfile;
std::string tvirtualfile::lastfilter;

tvirtualfile::tvirtualfile(tvirtualform* owner)
    : tpickerbutton(owner, escapemarkup("Browse for file..."),
                    "Select a file - an \"Open\" window will display, select file and click \"Open\" button",
                    builtinicon("*file*")) {}

// Builds one line per entry, a caption followed by its endings in brackets. The endings are
// written without "*.", so picture masks such as "*.bmp;*.png" are shortened to "bmp;png" first.
std::string tvirtualfile::defaultfilter() {
    const std::string masks = copyreplaceall(picturemasks(), "*.", "");
    return safecaptiontext("all files") + " (*)\r\n" + safecaptiontext("pictures") + " (" + masks + ")\r\n" +
           safecaptiontext("documents") + " (txt;htm;html;doc*)\r\n" + safecaptiontext("audio") +
           " (wav;snd;wma;mp*;asf;au*;aif*;mid;midi;rmi)\r\n" + safecaptiontext("logs") + " (txt;csv;log)\r\n";
}

// Values change only when the dialog is confirmed; the inherited click runs in any case, even
// after a cancel or when disabled.
void tvirtualfile::click() {
    try {
        if (isenabled()) {
            std::string path = filename();
            // The picker's own file takes precedence over the shared one.
            if (path.empty() && rememberfile != 0) path = lastfile;
            std::string entry = rememberfilter != 0 ? lastfilter : std::string();
            if (opendialog(this, filter.empty() ? defaultfilter() : filter, "", path, entry, "")) {
                setfile(path);
                if (rememberfile != 0) lastfile = path;
                if (rememberfilter != 0) lastfilter = entry;
            }
        }
        tpickerbutton::click();
    } catch (...) {
        swallowed();
    }
}

void tvirtualfile::setplaceholder(const std::string& text) {
    placeholder = text;
    invalidate();
}

void tvirtualfile::setmemory(bool file, bool withfilter) {
    rememberfile = file ? 1 : 0;
    rememberfilter = withfilter ? 1 : 0;
}

} // namespace tolvex
