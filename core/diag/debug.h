// The diagnostics service: four small windows any part of the program opens with one call and
// closes by calling again with an empty text: a status text, a text window whose height follows
// its text, a red banner across the top of the screen, and the busy window, whose cancel button
// (or text) a long task polls through cancelrequested.
#pragma once

#include "core/services/rootobject.h"

#include <memory>
#include <string>

namespace plat::win {
class window;
}

namespace tolvex {

class tvirtualform;
class tvirtualcontrol;

class tdebug : public trootobject {
public:
    tdebug();
    ~tdebug() override;

    // The status text window, 250 x 80, centred over the current form.
    void showtext(const std::string& text);
    // The text window at the screen's top-left corner, 300 wide, as high as its text.
    void showfittedtext(const std::string& text);
    // Each line in white bold on red from (120, 0) across the screen; drawn once.
    void showbanner(const std::string& text);
    // The busy window with an empty progress bar.
    void showbusy(const std::string& text);
    // The busy window: the text, the percentage (clamped to 0..100) as the cancel button's bar;
    // handles waiting messages once, so that a click on it is seen.
    void showprogress(const std::string& text, long double percentage);
    // Set by a click on the busy window's text or cancel button; the task clears it.
    uint8_t cancelrequested = 0;
    void cancelclick(tobjectex* sender);

    // The windows while they exist (tests look at them).
    tvirtualform* textwindow() const { return textform_; }
    tvirtualform* fitwindow() const { return fitform_; }
    tvirtualform* busywindow() const { return busyform_; }
    plat::win::window* bannerwindow() const { return banner_.get(); }
    tvirtualcontrol* busytext() const { return busytext_; }
    tvirtualcontrol* busybutton() const { return busybutton_; }
    tvirtualcontrol* textcontrol() const { return text_; }
    tvirtualcontrol* fitcontrol() const { return fittext_; }

    // The last texts shown in the status, fitted and busy windows.
    std::string laststatus, fittedtext, lastbusy;

private:
    tvirtualform* textform_ = nullptr;
    tvirtualcontrol* text_ = nullptr;
    tvirtualform* fitform_ = nullptr;
    tvirtualcontrol* fittext_ = nullptr;
    std::unique_ptr<plat::win::window> banner_;
    tvirtualform* busyform_ = nullptr;
    tvirtualcontrol* busytext_ = nullptr;
    tvirtualcontrol* busybutton_ = nullptr;

    void openfitwindow();
    void fitheight();
    static void freewindow(tvirtualform*& form);
};

} // namespace tolvex
