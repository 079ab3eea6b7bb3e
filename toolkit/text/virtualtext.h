// The multi-line text views: tvirtualtext shows the lines as they are with a vertical and a
// horizontal scrollbar; tvirtualtextwrap breaks them at spaces into rows that fit its width
// and has a vertical scrollbar only. Neither takes typing: a page sets the text, the user
// picks one line, scrolls, copies or opens the text in the edit dialog.
#pragma once

#include <string>
#include <vector>

#include "toolkit/text/virtualbasetext.h"

namespace tolvex {

class tvirtualscrollbar;

class tvirtualtext : public tvirtualbasetext {
public:
    explicit tvirtualtext(tvirtualform* owner);
    ~tvirtualtext() override;

    // Fields, in the designed order.
    bool pressonvertical = false;
    bool pressonhorizontal = false;
    int32_t horizontalstep = 1; // pixels per horizontal scroll position
    std::vector<std::string> lines;
    tvirtualscrollbar* vscroll = nullptr;
    tvirtualscrollbar* hscroll = nullptr;
    tnotifyevent onscroll;

    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void mousewheel() override;
    void autorepeat() override;
    bool canlayout() override;
    void layout() override;
    // The number of lines.
    int textsize() const override;
    void settext(const std::string& text) override;
    // The lines, each ended by CR LF.
    std::string gettext() const override;
    std::string selectedtext() const override;
    bool hasvscrollbar() const override;
    void showvscrollbar(bool flag) override;
    bool hashscrollbar() const override;
    void showhscrollbar(bool flag) override;
    bool caneditinwindow() const override;

    // Sets the text (cut to the maximum length) and the selected line; with notify a change
    // repaints and runs the changed operation. True when anything changed.
    bool store(int line, const std::string& text, bool notify);
    int areawidth() const;
    int areaheight() const;
    int visiblelines() const;
    int firstline() const;
    int lastline() const { return firstline() + visiblelines() - 1; }
    // The widest line in pixels, from the font map's character widths.
    int widestline() const;
    void updatescrollbars();
    // A scrollbar moved.
    void scrolled(tobjectex* sender);
};

class tvirtualtextwrap : public tvirtualbasetext {
public:
    explicit tvirtualtextwrap(tvirtualform* owner);
    ~tvirtualtextwrap() override;

    // Fields, in the designed order.
    bool rewrapneeded = false;
    bool pressonscrollbar = false;
    int32_t widthseen = 0;
    std::vector<std::string> wrappedlines;
    std::vector<std::string> sourcelines;
    tvirtualscrollbar* vscroll = nullptr;
    tnotifyevent onscroll;

    int contentheight() override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void mousewheel() override;
    void autorepeat() override;
    bool canlayout() override;
    void layout() override;
    // The number of source lines.
    int textsize() const override;
    void settext(const std::string& text) override;
    std::string gettext() const override;
    bool iswordwrap() const override { return true; }
    std::string selectedtext() const override;
    bool hasvscrollbar() const override;
    void showvscrollbar(bool flag) override;
    bool caneditinwindow() const override;

    bool store(int line, const std::string& text, bool notify);
    int wrappedheight() const;
    int areawidth() const;
    int visiblelines() const;
    int firstline() const;
    int lastline() const { return firstline() + visiblelines() - 1; }
    // How many characters from 1-based position start make the next row of at most width
    // pixels: up to and with the last space that fits, else what fits; at least 1.
    int fitcount(const std::string& text, int width, int start) const;
    void rewrap();
    // Rewraps when needed or when the bounds are stale, then sets the scrollbar's range.
    void update();
    void scrolled(tobjectex* sender);
};

} // namespace tolvex
