// The diagnostics windows are framework windows, so the toolkit carries the service that
// core/diag/debug.h declares for every layer.
#include "core/diag/debug.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "platform/app/app.h"
#include "platform/gfx/canvas.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/dialogcontrols.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex {

namespace {

// The cancel button's glyph: a small red cross.
constexpr const char* cancelglyph = "T1900900))))0000~uW82AW1CW2Y8uu#";

// A framework window without header.
tvirtualform* headlessform() {
    auto* form = new tvirtualform();
    if (form->header != nullptr) form->header->setvisible(false);
    form->secondary = 1;
    return form;
}

tvirtualcontrol* addtextcontrol(tvirtualform* form, const tnotifyevent& handler) {
    // A window without a root page gives null, so callers have to expect a null control.
    if (form == nullptr || form->rootpage == nullptr) return nullptr;
    return form->rootpage->addchild("text", "", handler, placerow);
}

void showshown(tvirtualform* form) {
    // Repeated texts go to a window that is already up, so it is shown only once.
    if (form->isvisible()) return;
    form->show();
    form->repaintwindow();
}

} // namespace

tdebug::tdebug() = default;

tdebug::~tdebug() {
    try {
        freewindow(textform_);
        freewindow(fitform_);
        freewindow(busyform_);
        banner_.reset();
        // These point at controls inside the windows freed above and own nothing; they are only
        // cleared.
        text_ = fittext_ = busytext_ = busybutton_ = nullptr;
    } catch (...) {
        swallowed();
    }
}

void tdebug::freewindow(tvirtualform*& form) {
    tvirtualform::freeform(form);
}

// An empty text closes the window, the first other text builds it, and later ones reuse it.
void tdebug::showtext(const std::string& text) {
    try {
        laststatus = text;
        if (text.empty()) {
            text_ = nullptr;
            freewindow(textform_);
            return;
        }
        if (textform_ == nullptr) {
            textform_ = headlessform();
            if (textform_->rootpage != nullptr) textform_->rootpage->border = 0;
            text_ = addtextcontrol(textform_, {});
            if (text_ != nullptr) text_->heightmode = 8;
        }
        centeroverform(textform_->placeable(), 250, 80, false);
        showshown(textform_);
        setcontroltext(text_, text);
    } catch (...) {
        swallowed();
    }
}

void tdebug::openfitwindow() {
    if (fitform_ != nullptr) return;
    fitform_ = headlessform();
    fitform_->setbounds({0, 0, 300, 100});
    fittext_ = addtextcontrol(fitform_, {});
}

void tdebug::fitheight() {
    if (fitform_ == nullptr || fittext_ == nullptr || fitform_->rootpage == nullptr) return;
    // The text's lines at the text views' line height, with the borders.
    int lines = 1;
    // The count starts at 1 because the last line needs no break of its own. A break at the very
    // end opens no further line and is taken off again, so two lines count 2 with or without a
    // final break.
    for (char c : fittedtext)
        lines += c == '\n';
    if (fittedtext.size() >= 1 && fittedtext.back() == '\n') --lines;
    const int content = std::max(lines, 1) * tvirtualbasetext::lineheight() + 2 * fittext_->border;
    // With 2 lines at a line height of 16, a text border of 2 and a page border of 4, the content
    // is 36 and the window 44.
    const int h = content + 2 * fitform_->rootpage->border;
    const plat::rect b = fitform_->bounds();
    fitform_->setbounds({b.left, b.top, b.left + 300, b.top + h});
}

void tdebug::showfittedtext(const std::string& text) {
    try {
        // Stored first because fitheight counts the lines of this member and not of the control.
        fittedtext = text;
        if (text.empty()) {
            fittext_ = nullptr;
            freewindow(fitform_);
            return;
        }
        openfitwindow();
        setcontroltext(fittext_, text);
        fitheight();
        showshown(fitform_);
    } catch (...) {
        swallowed();
    }
}

void tdebug::showbanner(const std::string& text) {
    try {
        if (text.empty()) {
            banner_.reset();
            return;
        }
        // The window starts 120 pixels from the left and runs to the right edge of the screen: a
        // screen of 1920 gives a width of 1800.
        const int w = std::max(plat::win::screenwidth() - 120, 1);
        if (!banner_) {
            plat::win::createparams p;
            p.kind = plat::win::windowkind::popup;
            // Keeps the focus where the user is working.
            p.activates = false;
            p.bounds = {120, 0, 120 + w, 100};
            banner_ = plat::win::createwindow(p);
            if (!banner_) return;
        }
        if (!banner_->visible()) banner_->show();
        // Drawn once: the window does not paint it again.
        plat::canvas c(banner_->buffer());
        c.brush.style = plat::brushstyle::solid;
        c.brush.color = plat::rgb(255, 0, 0);
        c.fillrect({0, 0, banner_->buffer().width(), banner_->buffer().height()});
        c.font.name = "Arial";
        c.font.size = 10;
        c.font.style = plat::fsbold;
        c.font.color = plat::rgb(255, 255, 255);
        // Clear only after the fill: the text then leaves the red ground around its letters.
        c.brush.style = plat::brushstyle::clear;
        const int step = std::max(c.textheight("#"), 1);
        int y = 0;
        size_t start = 0;
        // Runs while start is at most the size, so a text ending in a break still yields its empty
        // last line; the last pass sets start past the size and ends the loop. A carriage return
        // before the break is cut off.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            c.textout(0, y, line);
            y += step;
            start = end + 1;
        }
        banner_->presentall();
    } catch (...) {
        swallowed();
    }
}

void tdebug::showbusy(const std::string& text) {
    showprogress(text, 0);
}

void tdebug::cancelclick(tobjectex*) {
    // Stops nothing itself: the click can arrive while showprogress pumps messages, and the flag
    // is left for the running task to read.
    cancelrequested = 1;
}

void tdebug::showprogress(const std::string& text, long double percentage) {
    try {
        lastbusy = text;
        if (text.empty()) {
            busytext_ = busybutton_ = nullptr;
            freewindow(busyform_);
            return;
        }
        if (busyform_ == nullptr) {
            busyform_ = headlessform();
            busyform_->stayontop = 1;
            tvirtualcontrol* root = busyform_->rootpage;
            // Text and button share the handler, so a click on either asks to cancel.
            const tnotifyevent click = notifyof<&tdebug::cancelclick>(this);
            const std::string help = hinttext("Click to cancel current task");
            busytext_ = addtextcontrol(busyform_, click);
            if (auto* view = dynamic_cast<tvirtualbasetext*>(busytext_)) {
                // One line of status: scrollbars would cover it and take the cancel click, and
                // a click must cancel rather than open the text for editing.
                view->showvscrollbar(false);
                view->showhscrollbar(false);
                view->readonly = true;
            }
            if (busytext_ != nullptr) {
                busytext_->heightmode = 6;
                busytext_->hinttext = help;
            }
            if (root != nullptr)
                busybutton_ = root->addchild("button", captiontext("cancel"), click, placerow, help, cancelglyph);
        }
        setcontroltext(busytext_, text);
        // Read on each call, so the window follows its children when their height changes.
        const int h = busyform_->rootpage != nullptr ? busyform_->rootpage->childrenheight() : 80;
        centeroverform(busyform_->placeable(), 350, h, false);
        showshown(busyform_);
        if (plat::win::window* w = busyform_->handle()) w->activate();
        // Set before the message pump, so that the button can be repainted with the new value in
        // this same call.
        if (busybutton_ != nullptr) busybutton_->setprogress(percentage);
        // A task that reports progress does not return to the message loop while it works, so
        // paints and cancel clicks are handled here. Other handlers may run inside this call too.
        plat::app::processmessages();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
