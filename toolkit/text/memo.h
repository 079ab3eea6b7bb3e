// A small multi-line text editor for the text editor window: an insertion point moved by the
// mouse, the arrows, Home, End and the Page keys; typing, Backspace, Delete and Enter (CR LF);
// a selection held with Shift; Ctrl+A, C, X and V. Wrapped, it breaks rows at blanks to its
// width and scrolls vertically; unwrapped, it scrolls both ways.
#pragma once

#include <string>
#include <vector>

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualscrollbar;

class tmemo : public tvirtualcontrol {
public:
    explicit tmemo(tvirtualform* owner);
    ~tmemo() override;

    std::string text() const { return text_; }
    void settext(const std::string& text);
    void setwordwrap(bool wrap);
    bool wordwrap() const { return wrap_; }
    // Byte offsets of the insertion point and of the selection's other end.
    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    std::string selectedtext() const;
    void selectall();
    // The shown rows: how many, and the byte offset where each starts.
    int rowcount() const { return static_cast<int>(rows_.size()); }
    size_t rowstart(int index) const;
    int toprow() const { return toprow_; }

    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void mousewheel() override;
    bool shortcut(const std::string& key) override;
    bool takesletters() const override { return true; }
    void layout() override;

    tvirtualscrollbar* vscroll = nullptr;
    tvirtualscrollbar* hscroll = nullptr;

private:
    struct row {
        size_t start = 0, length = 0;
    };
    std::string text_;
    size_t caret_ = 0, anchor_ = 0;
    bool wrap_ = true;
    int toprow_ = 0, leftpixel_ = 0;
    int wantedx_ = -1; // the x the up and down keys keep to
    std::vector<row> rows_;

    int rowheight() const;
    int textareawidth() const;
    int visiblerows() const;
    int charwidth(char c) const;
    int spanwidth(size_t from, size_t to) const;
    void buildrows();
    int rowof(size_t offset) const;
    size_t offsetat(int rowindex, int x) const;
    int xof(size_t offset) const;
    void moveto(size_t offset, bool extend);
    void replaceselection(const std::string& with);
    void keepcaretvisible();
    void updatescrollbars();
    void scrolled(tobjectex* sender);
    void changedtext();
};

} // namespace tolvex
