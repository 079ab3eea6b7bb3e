// The window header: the head bar with the program icon and the window title, and below it
// the help strip. The head bar's buttons and menus join later; here it has its height and
// its painting.
#pragma once

#include <memory>
#include <string>

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class thelpstrip;
class tpopmenu;
class tpoplist;
class tvirtualbitmapanimated;

class tvirtualhead : public tvirtualcontrol {
public:
    explicit tvirtualhead(tvirtualform* owner);
    ~tvirtualhead() override;

    int contentheight() override { return 2 * border + 32; }
    void paintborder(plat::canvas& canvas) override;
    void paint(plat::canvas& canvas) override;

    // The children, right to left (headbar.cpp).
    tvirtualcontrol* closebutton = nullptr;
    tvirtualcontrol* fullscreenbutton = nullptr;
    tvirtualcontrol* floatingbutton = nullptr;
    tvirtualcontrol* hidebutton = nullptr;
    tvirtualcontrol* toolpage = nullptr;
    tvirtualcontrol* resizeglyph = nullptr;
    tvirtualcontrol* categoryglyph = nullptr;
    tvirtualcontrol* menubutton = nullptr;
    tpoplist* categorylist = nullptr;   // only while it shows
    tpopmenu* optionsmenu = nullptr;    // only while it shows
    std::string lastcategory;

    // The children's enabled state and visibility by the program and window state, and the
    // hover help that goes with them.
    void refresh();
    void onformstate(tobjectex*);
    void onformfont(tobjectex*);
    void settingsnotify(int phase) override;
    void buttonclick(tobjectex* sender);
    // Floating and full screen trade places (only when both buttons show).
    void toggledisplay(tobjectex* = nullptr);
    // Drags the floating window, opens the launcher from the icon area, moves by keys.
    void handleinput() override;
    // Moves a floating window up 10 pixels per whole notch (down for negative ones).
    void mousewheel() override;
    void categoryinput(tobjectex* sender);
    void resizeinput(tobjectex* sender);
    // The "*.EXE" names of the accessories folder; the one picked is opened.
    void showcategorylist();
    void showoptionsmenu();
    // What an options menu tag does: pages of the form's page set, the compact setting, the
    // defaults, the guide and help.
    void optionsaction(int32_t tag);
    void oncontextevent(tobjectex*) { showlaunchmenu(); }
    void makechildren();

    // The launcher menu at the cursor: a new instance and the catalogue's programs; starts the
    // one picked. Nothing while it is open already.
    void showlaunchmenu();
    tpopmenu* launchmenu = nullptr; // only while it shows

    // The head bar's own animated picture; none shows the application icon.
    tvirtualbitmapanimated* icon = nullptr;
    void seticon(const std::string& picture);

private:
    // Cleared by the destructor, so that a showing outliving the head bar leaves it alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class tvirtualheader : public tvirtualpage {
public:
    explicit tvirtualheader(tvirtualform* owner);

    tvirtualhead* head = nullptr;
    thelpstrip* helpstrip = nullptr;
    uint8_t helpshown = 1;

    void settingsnotify(int phase) override;
    void setshowhelp(bool flag);
};

} // namespace tolvex
