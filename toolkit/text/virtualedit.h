// The single-line text boxes: the box that holds its text as typed, and the password box that
// shows every character as its mask character and offers neither Cut nor Copy.
#pragma once

#include <string>

#include "toolkit/text/virtualbasetext.h"

namespace tolvex {

class tvirtualedit : public tvirtualbasetext {
public:
    explicit tvirtualedit(tvirtualform* owner);

    // Keeps the first non-empty line of a CR LF text, cut to the effective maximum length.
    void settext(const std::string& text) override;
    std::string gettext() const override { return text_; }
    // Stores the text; with notify a change restarts the caret, repaints and runs the changed
    // operation. True when the text changed.
    bool store(const std::string& text, bool notify);

private:
    std::string text_;
};

class tvirtualpassword : public tvirtualbasetext {
public:
    explicit tvirtualpassword(tvirtualform* owner);

    void settext(const std::string& text) override;
    std::string gettext() const override { return text_; }
    void setmaskchar(char c) override;
    char maskchar() const override { return mask_; }
    bool store(const std::string& text, char mask, bool notify);

private:
    char mask_ = '#';
    std::string text_;
};

} // namespace tolvex
