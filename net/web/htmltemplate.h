// The HTML template service: the ending of a form with its submit buttons, and which button
// sent a submitted form.
#pragma once

#include <string>
#include <vector>

#include "core/services/rootobject.h"

namespace tolvex {

class tdynamicvars;

class thtmltemplate : public trootobject {
public:
    // The text is replaced: an optional "<br>" line, one submit button per name (named "@" and
    // the name, valued by its caption), then "</form>".
    static void endformbuttons(const std::vector<std::string>& names, std::string& text, bool linebreak);
    static void endform(const std::string& name, std::string& text, bool linebreak);
    // The first variable whose name begins with "@", without it and lower-cased; empty for none.
    static std::string pressedbutton(tdynamicvars& variables);
};

} // namespace tolvex
