// The two drop-down choosers that open the pop-up list below themselves: tvirtualdroplist, an
// edit box with a drop button whose text the user types or picks (optionally percent-escaped
// or shown with thousands separators), and tvirtualdropliststatic, a button whose caption
// shows a prefix, the choice number and the current choice, its value being the index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/controls/virtualbutton.h"

namespace tolvex {

class tpoplist;
class tvirtualedit;

class tvirtualdroplist : public tvirtualcontrol {
public:
    explicit tvirtualdroplist(tvirtualform* owner);
    ~tvirtualdroplist() override;

    // Fields, in the designed order.
    uint8_t numericmode = 0; // the slot holds a number shown with "," separators
    int32_t lastindex = -1;
    int32_t popuprows = 10;
    bool pressonbutton = false;
    tvirtualedit* editbox = nullptr;
    tvirtualbutton* dropbutton = nullptr;
    std::vector<std::string> choices;
    tpoplist* popup = nullptr; // owned while open
    uint8_t urlmode = 0;       // the text is percent-escaped on the way in and out
    bool enteropens = true;
    std::string rowicontext;

    // The edit box's text, percent-escaped in URL mode.
    std::string gettext() const;
    // Sets the edit box's text (escaped first in URL mode) and runs the changed operation.
    void settext(const std::string& text);
    // The choices as lines, each ended by CR LF; setting them runs the changed operation.
    std::string getitems();
    void setitems(const std::string& text);
    // Choices that are costly to gather come from a filler, asked once when the choices are first
    // read (getitems) or the list first opens; the text in the box shows and is stored without
    // it. Set choices drop it.
    void setfiller(std::function<std::string()> fill);
    bool fillpending() const { return static_cast<bool>(filler); }
    void sethint(const std::string& text);
    void setheightmode(uint8_t mode) override;
    bool shortcut(const std::string& key) override;
    // Opens the pop-up list below the control; true when a choice was picked.
    bool openpopup();
    void closepopup();
    bool isclosed() const { return popup == nullptr; }

    void settingsnotify(int phase) override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    bool takesletters() const override { return true; }

    // Set while settext puts a text into the box, which then reports its change once.
    bool settingtext_ = false;

private:
    std::function<std::string()> filler;
    void fillchoices();
};

class tvirtualdropliststatic : public tvirtualbutton {
public:
    explicit tvirtualdropliststatic(tvirtualform* owner);
    ~tvirtualdropliststatic() override;

    // Fields, in the designed order.
    int32_t index = 0;
    int32_t pagesize = 10;
    std::vector<std::string> choices;
    tpoplist* popup = nullptr; // owned while open
    std::string prefix;
    tnotifyevent onpick;

    int count() const { return static_cast<int>(choices.size()); }
    // The index clamped into the choices; with none, -1 (0 for a negative index).
    int itemindex() const;
    std::string itemtext() const;
    std::string getitems() const;
    void setitems(const std::string& text);
    void setitemindex(int i);
    int indexof(const std::string& text) const;
    void selecttext(const std::string& text);
    void setpagesize(int n) { pagesize = std::max(n, 1); }
    void setprefix(const std::string& text);
    void updatecaption();
    // The changed handler, or the click handler when none is set.
    void changed() override;
    // Opens the pop-up list below the control; 1 after a pick, 0 when closed without one.
    int openpopup();
    void closepopup();
    bool isclosed() const { return popup == nullptr; }
    // The pop-up's cursor moved: the caption follows it.
    void popupchanged(tobjectex* sender);
    void takepopupindex();

    void settingsnotify(int phase) override;
    void handleinput() override;
};

// The choices of a factory items text: its first character separates them.
std::string itemslines(const std::string& items);

} // namespace tolvex
