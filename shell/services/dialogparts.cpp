/*
 * Supplies shared pieces for dialogs: glyph texts for buttons and drop lists, number choices for a
 * list, and the reading of its selection.
 */
#include "core/services/dialogparts.h"

#include "core/services/shellservices.h"
#include "toolkit/text/virtualdroplist.h"

namespace tolvex {

const std::string& okglyph() {
    static const std::string glyph = "T1D00K00)3000000~0000000000G0O0O0O0O0OWPWp0(0u0m1010000000000#";
    return glyph;
}

const std::string& cancelglyph() {
    static const std::string glyph = "T1B00K00)3000000~0000000006m6C63s0E07m6C63s06000000000#";
    return glyph;
}

const std::string& droplistglyph() {
    static const std::string glyph =
        "T2B00K00)3000fOrPl()~000000000000000LL1agQ1fgcHggLbggQfggMgggbggQfggMgggbggQfgg6LLL000000000000#";
    return glyph;
}

// The list ends with a separator, which is moved to the front; an empty list stays empty.
std::string paddedchoices(int low, int high, int width) {
    std::string list;
    tmisc::numberlistpadded(low, high, list, width, '\x01');
    if (list.empty()) return list;
    list.pop_back(); // the separator goes in front of each choice instead
    return '\x01' + list;
}

// Null or another kind of control gives 0, the same as an item index of 0.
int choiceindex(tvirtualcontrol* list) {
    auto* choices = dynamic_cast<tvirtualdropliststatic*>(list);
    return choices != nullptr ? choices->itemindex() : 0;
}

} // namespace tolvex
