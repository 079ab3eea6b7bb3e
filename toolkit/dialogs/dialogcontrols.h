// What the dialogs need of the text controls: filling a text view, an edit and the drop lists,
// and reading back what the user typed or picked.
#pragma once

#include <string>

namespace tolvex {

class tvirtualcontrol;
class tvirtualedit;

// The text of a text view or a text box.
void setcontroltext(tvirtualcontrol* control, const std::string& text);
// The text of a text box or an editable drop list (percent-escaped in its address mode).
std::string controltext(tvirtualcontrol* control);
// The control as a text box; none when it is another kind.
tvirtualedit* asedit(tvirtualcontrol* control);
// An editable drop list's text, its choices (an items text) and the icon on its rows.
void setdroplist(tvirtualcontrol* control, const std::string& text, const std::string& choices,
                 const std::string& rowicon);
// A fixed-choice drop list's choices (an items text) with the index selected.
void setdropliststatic(tvirtualcontrol* control, int index, const std::string& choices);

} // namespace tolvex
