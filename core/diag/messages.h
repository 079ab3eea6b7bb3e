// The messages and questions that routines below the toolkit put before the user. The toolkit
// installs its dialogs here; without them a message takes the platform's plain box and a
// question answers as cancelled, as the dialogs do when there is no window to ask in.
#pragma once

#include <string>

namespace tolvex {

// The three answers of a yes, no or cancel question and what any other end of it gives.
enum : int { answeryes = 1, answercancel = 2, answerno = 7 };

class tmessagehook {
public:
    virtual ~tmessagehook() = default;
    // The error message; true when accepted (the plain box always is).
    virtual bool showerror(const std::string& text);
    // The yes or cancel question, and the same asked twice; true only for yes.
    virtual bool askquery(const std::string& text);
    virtual bool confirmtwice(const std::string& text);
    // answeryes, answerno or answercancel; count as the dialogs take it.
    virtual int askyesnocancel(const std::string& text, int count);
};

// The installed messages, or the plain ones when none is.
tmessagehook* messagehook();
// Installs the messages (nullptr: the plain ones again); the hook outlives its installation.
void setmessagehook(tmessagehook* hook);

// The titles of the error and the information message: "Error!" and "Information".
const std::string& errortitle();
const std::string& infotitle();
// The platform's message box at once, under one of those titles.
void errorbox(const std::string& text);
void infobox(const std::string& text);

} // namespace tolvex
