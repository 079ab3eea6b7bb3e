// The messages, questions and small inputs the framework puts before the user. Each builds a
// framework dialog on the fly, runs it modally, reads the answer and frees it. A count c puts a
// countdown on a button: c < 0 presses Cancel after -c seconds, c > 0 OK or Yes after c
// seconds, 0 waits. Routines without a count use -60. User-interface thread only.
#pragma once

#include "core/diag/messages.h"

#include <string>

namespace tolvex {

// The built-in pictures of the dialogs: the three head animations, the button glyphs and the
// choices icon.
enum class dialogpicture { error, information, query, cancel, no, ok, choices };
const std::string& dialogpicturetext(dialogpicture which);

class tvirtualdlg;
// The message of a question: a wrapped, read-only text view without a border.
void addmessage(tvirtualdlg& dialog, const std::string& text);
// The bar of the input dialogs: "&cancel", then OK under the caption ("&OK" when empty). A
// positive count presses OK by itself after that many seconds, a negative one Cancel.
void addcancelok(tvirtualdlg& dialog, const std::string& okcaption, int count);

// Runs a built dialog by the mode: own modal loop (set) or standard modal run; true when
// accepted (the standard run accepts 1 and 6).
bool rundialog(tvirtualdlg* dialog, bool ownloop);

// One "&OK" with a countdown of max(count, 0); the title "Dialog" when empty, the information
// animation when the icon is empty. true when accepted; false after any failure.
bool messagedialog(const std::string& title, const std::string& text, const std::string& icon, int count);
bool messagedialogmode(const std::string& title, const std::string& text, const std::string& icon, bool ownloop,
                       int count);

// "&Cancel" and "&Yes"; true for Yes, false after any failure.
bool askquery(const std::string& text);
bool askquerytimed(const std::string& text, int count);
bool askquerytitled(const std::string& title, const std::string& text, int count);
bool askquerymode(const std::string& title, const std::string& text, int count, bool ownloop);
// Two questions ("Confirm - 1 of 2", then "Confirm - 2 of 2"); the second only after Yes to the
// first. true only when both are answered Yes.
bool confirmtwice(const std::string& text);
// "&Cancel", "&No", "&Yes": answeryes, answerno or answercancel (also after any failure).
int askyesnocancel(const std::string& text, int count);

// Asks before a file is replaced: true unasked when no such file exists (a folder of that
// name does not count), true for Yes; false for Cancel and after any failure. A noun of
// blanks and non-breaking spaces reads "file"; the name is the part after the last "\" or
// ":" unless the full path is asked for.
bool askreplace(const std::string& filename, const std::string& noun, bool fullpath);
bool askreplacefile(const std::string& filename, bool fullpath);
// The same for a folder (a trailing "\" is added to the path).
bool askreplacefolder(const std::string& path);

// Input routines: the text supplies the initial text and takes the answer only when accepted.
bool inputtext(std::string& text, const std::string& title, const std::string& label, const std::string& okcaption,
               const std::string& hint);
bool inputtexttimed(std::string& text, const std::string& title, const std::string& label,
                    const std::string& okcaption, const std::string& hint, int count);
// With an editable drop list of the choices: an items text whose first character separates
// them ("#a#b", or byte 1 before each); the icon is drawn on every row (the choices icon when
// empty).
bool inputchoice(std::string& text, const std::string& choices, const std::string& icon, const std::string& title,
                 const std::string& label, const std::string& okcaption);
bool inputchoicetimed(std::string& text, const std::string& choices, const std::string& icon,
                      const std::string& title, const std::string& label, const std::string& okcaption, int count);
bool inputdialog(std::string& text, const std::string& choices, const std::string& icon, const std::string& title,
                 const std::string& label, const std::string& okcaption, const std::string& hint, int count);

// A list of the items (one a line) to choose from. On OK the items take the list's text (an
// editable list's edits come back) and the selection the cursor line, or in multiple mode the
// selected lines each ended by CR LF; empty without lines or cursor. The selection given
// places the cursor on the first equal line (ignoring case). Tall: 350 pixels high.
bool choosefromlist(std::string& items, std::string& selection, const std::string& title,
                    const std::string& listcaption, const std::string& okcaption, bool tall, bool readonly,
                    bool multiple, int count);

} // namespace tolvex
