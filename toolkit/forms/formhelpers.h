// The toolkit's answers about its windows and dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tobjectex;
class tvirtualbitmapanimated;
class tvirtualcontrol;

// The program's main form (its companion when it names one); none before a form was made.
tobjectex* mainform();
// The newest shown framework window; 0 for none.
int64_t frontwindowhandle();
void freemainpages();
// A framework window that is shown, or a control that is showing.
bool iswindowshown(tobjectex* control);
// The form is a framework window that has its native window.
bool formhashandle(tobjectex* form);

// The framework dialog a control (or the dialog itself) belongs to; false for none.
bool findowningdialog(tobjectex* object, tobjectex*& dialog);
// That dialog's tag; 0 without one.
int dialogtag(tobjectex* object);
// The text of that dialog's edit field; empty (false) without one.
bool dialogedittext(tobjectex* object, std::string& text);
// Ends that dialog's modal run with the result when it has an edit field.
void enddialogwithedit(tobjectex* object, int result);
// With a text, loads it as the control's animated picture, made on first use with the
// control's transparency and animation flags; an empty text frees it and repaints the control.
void setcontrolpicture(tvirtualbitmapanimated*& picture, tvirtualcontrol* control, const std::string& imagetext);

} // namespace tolvex
