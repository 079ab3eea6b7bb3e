// The base of the owner-drawn text controls: a text that lives in the descendant, a maximum
// length, a blinking caret after the text, an optional mask character, the operations mask with
// the shared edit menu and its Ctrl shortcuts, Enter and Esc handlers and the binding to a
// settings slot through a text filter. Editing is append-only: typed characters go to the end,
// Backspace drops the last one, Delete clears the text and the cursor keys do nothing.
// The edit commands live in textedit.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/popups/editcommands.h"

namespace tolvex {

class tfontmap;
class tpopmenu;

class tvirtualbasetext : public tvirtualcontrol {
public:
    explicit tvirtualbasetext(tvirtualform* owner);
    ~tvirtualbasetext() override;

    // Transforms a text on its way to and from the settings slot.
    using textfilter = std::function<void(tvirtualbasetext*, std::string&)>;

    // Fields, in the designed order.
    uint16_t operations = 0x00F6;
    tpopmenu* contextmenu_ = nullptr; // owned while open
    int64_t carettime = 0;            // fixed-point ms of the tick clock
    int32_t linecount = -1;
    int32_t selectedline = -1;
    int32_t scrollbarwidthseen = 0;
    int32_t fontheightseen = 0;
    int32_t maximumlength = 0;
    int32_t textmargin = 2; // pixels between the client edge and the text
    bool typing = true;
    bool caretphase = false;
    bool readonly = false;
    uint8_t editdialogsize = 0;
    bool nodialogwrap = false;
    bool lineselection = true;
    bool thickcaret = false;
    tnotifyevent onenter, onesc;
    textfilter ontextfilter;
    // The error text of the last edit command.
    std::string errortext;

    // Operations added to the control's.
    virtual int textsize() const;
    virtual void setmaxlength(int n);
    virtual int maxlength() const;
    virtual void settext(const std::string&) {}
    virtual std::string gettext() const { return {}; }
    virtual void setmaskchar(char) {}
    virtual char maskchar() const { return 0; }
    virtual bool canshowmenu() const;
    virtual bool iswordwrap() const { return false; }
    virtual void selectline(int line);
    virtual std::string selectedtext() const;
    virtual bool hasvscrollbar() const { return false; }
    virtual void showvscrollbar(bool) {}
    virtual bool hashscrollbar() const { return false; }
    virtual void showhscrollbar(bool) {}
    virtual bool caneditinwindow() const { return false; }
    virtual void typechar(char c);
    virtual void backspace();
    virtual void deletekey();
    // No insertion point inside the text: the cursor keys do nothing.
    virtual void keyleft() {}
    virtual void keyright() {}
    virtual void keyup() {}
    virtual void keydown() {}
    virtual void keyhome() {}
    virtual void keyend() {}
    virtual std::string filtertext(const std::string& text);

    // Overridden control operations.
    std::string contenttext() const override;
    void settingsnotify(int phase) override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void tick() override;
    bool shortcut(const std::string& key) override;
    bool takesletters() const override { return true; }

    // The maximum length, or 2,147,483,647 when it is 0.
    int effectivemaxlength() const;
    void clear() { settext(""); }
    // The caret shows at once from now on.
    void resetcaret();
    // The standard scrollbar width while that scrollbar shows, else 0.
    int vscrollbarwidth() const;
    int hscrollbarheight() const;
    // The line under the mouse from the first shown line, clamped into the lines or -1.
    int lineat(int firstline, bool clamp) const;
    // That line unclamped, or -1 when it is the selected one (a click there deselects).
    int lineattoggle(int firstline) const;
    // The text height of the framework's rows.
    static int lineheight();
    // The font map the control measures with; none before the maps exist.
    const tfontmap* fontmap() const;
    // Draws the shown text with its end visible and the caret after it.
    void drawline(plat::canvas& canvas, const std::string& shown);
    // The caret is visible now.
    bool caretvisible() const;
    // After a text change: the caret restarts, the control repaints and its changed operation runs.
    void textchanged();

    // Edit commands (textedit.cpp); each answers true on success.
    bool cancut() const;
    bool cancopy() const;
    bool cancopyall() const;
    bool canpaste() const;
    bool candelete() const;
    bool canupper() const;
    bool canlower() const;
    bool canedit() const { return caneditinwindow(); }
    bool canprint() const { return printable != 0; }
    // The command of an edit menu code is offered now.
    bool canrun(int32_t code) const;
    bool cut();
    bool copy();
    bool copyall();
    bool paste();
    bool deletetext();
    bool upper();
    bool lower();
    bool edit();
    bool print();
    // Runs the command of an edit menu code; false when it failed.
    bool runcommand(int32_t code);
    void showmenu();
    static const editcommand<tvirtualbasetext> commands[];
};

} // namespace tolvex
