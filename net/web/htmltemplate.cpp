/*
 * Writes the end of an HTML form and, once the form comes back, finds the button that sent it. The
 * "@" that endformbuttons puts before each button name is what pressedbutton searches for, so the
 * two must change together.
 */
#include "net/web/htmltemplate.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"

namespace tolvex {

void thtmltemplate::endformbuttons(const std::vector<std::string>& names, std::string& text, bool linebreak) {
    try {
        const std::string crlf = "\r\n";
        text = linebreak ? "<br>" + crlf : std::string();
        bool first = true;
        for (const std::string& name : names) {
            if (!first) text += " &nbsp; ";
            first = false;
            text += "<input type=submit name=\"@" + name + "\" value=\"" + captiontext(name) + "\">" + crlf;
        }
        text += "</form>" + crlf;
    } catch (...) {
        swallowed();
    }
}

void thtmltemplate::endform(const std::string& name, std::string& text, bool linebreak) {
    endformbuttons({name}, text, linebreak);
}

std::string thtmltemplate::pressedbutton(tdynamicvars& variables) {
    try {
        for (int i = 0; i < variables.count(); ++i) {
            const std::string name = variables.nameat(i);
            // A browser submits the name of the pressed button and not of the others, so the first
            // match is enough. "@Save" gives "save", so callers must compare with lower-case
            // names.
            if (!name.empty() && name[0] == '@') return lowercase(name.substr(1));
        }
    } catch (...) {
        swallowed();
    }
    return {};
}

thtmltemplate* gethtmltemplate() {
    return getservice<thtmltemplate>(&htmltemplateslot);
}

} // namespace tolvex
