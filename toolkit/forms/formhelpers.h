// The toolkit's answers about its windows and dialogs. Framework windows hold only their native
// window and bounds yet: until the toolkit grows, there is no main form and no dialog.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tobjectex;
class tvirtualbitmapanimated;
class tvirtualcontrol;

tobjectex* mainform();
int64_t frontwindowhandle();
void freemainpages();
bool iswindowshown(tobjectex* control);
// The form is a framework window that has its native window.
bool formhashandle(tobjectex* form);

bool findowningdialog(tobjectex* object, tobjectex*& dialog);
int dialogtag(tobjectex* object);
bool dialogedittext(tobjectex* object, std::string& text);
void enddialogwithedit(tobjectex* object, int result);
// With a text, loads it as the control's animated picture, made on first use with the
// control's transparency and animation flags; an empty text frees it and repaints the control.
void setcontrolpicture(tvirtualbitmapanimated*& picture, tvirtualcontrol* control, const std::string& imagetext);

} // namespace tolvex
