/*
 * Builds a two-cell blinking picture from a built-in icon's name, and compares captions before
 * setting them, ignoring a null control.
 */
#include "audio/pages/pageglyphs.h"

#include "imaging/transfer/imagedata.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/icons/builtinicons.h"

namespace tolvex {

std::string blinkingicon(const char* icon) {
    std::string out;
    makeblinkicon(builtinicon(icon), 750, out);
    return out;
}

void setcaptionifchanged(tvirtualcontrol* control, const std::string& text) {
    if (control != nullptr && control->caption() != text) control->setcaption(text);
}

} // namespace tolvex
