// The owner-drawn list of text lines: equally high rows, a cursor line and an anchor line (a
// contiguous selection between them with multi-line selection on), an embedded vertical
// scrollbar, keys, mouse gestures and the wheel, rows drawn through the row painter and pages
// printed from it. The lines do not live here: a descendant or the owner supplies them through
// callbacks, so a list can show many computed lines without copying them. The edit commands
// (the shared edit menu, the Ctrl shortcuts and the operations) live in listedit.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/draws/listrow.h"
#include "toolkit/popups/editcommands.h"

namespace tolvex {

class tvirtualbitmap;
class tvirtualscrollbar;
class tpopmenu;

// Operations mask bits of the lists and text boxes.
enum : uint16_t {
    opselectall = 0x0001,
    opcut = 0x0002,
    opcopy = 0x0004,
    opcopyall = 0x0008,
    oppaste = 0x0010,
    opdelete = 0x0020,
    opupper = 0x0040,
    oplower = 0x0080,
    opedit = 0x0100,
};
// The shared edit menu's entry codes.
enum : int32_t {
    editcut = 1,
    editcopy = 2,
    editpaste = 3,
    editdelete = 4,
    editupper = 5,
    editlower = 6,
    editedit = 7,
    editselectall = 8,
    editcopyall = 9,
    editprint = 12,
    editprintmarkers = 13,
};

class tvirtualbaselist : public tvirtualcontrol {
public:
    explicit tvirtualbaselist(tvirtualform* owner);
    ~tvirtualbaselist() override;

    using rowpainter =
        std::function<void(tvirtualbaselist*, plat::canvas&, const trownumberhandler&, const trowiconhandler&,
                           const trowtexthandler&, bool selected, const plat::rect&, int line)>;

    // Fields, in the designed order.
    std::unique_ptr<tvirtualbitmap> rowicon_;
    uint16_t operations = 0x002E;
    tpopmenu* contextmenu_ = nullptr; // owned while open
    std::string rowicontext;
    std::string snapshot_;
    bool partialrepaint = false;
    bool readonly = true;
    bool updating = false;
    bool multiselect = false;
    bool hidescrollbar = true;
    bool incrementalsearch = true;
    bool mouseselecting = false;
    bool pressonscrollbar = false;
    tvirtualscrollbar* scrollbar = nullptr;
    int32_t clientheightseen = -1;
    int32_t anchor = 0;
    int32_t count = 0;
    int32_t cursor = -1;
    int32_t rowheight = 16;
    int32_t effectiverowheight = 16;
    uint8_t rangestate = 0; // bit 0 mouse selection, bit 1 Shift
    tnotifyevent onindexchange, onpick, onchange;
    rowpainter onpaintrow;
    trowtexthandler onrowtext;
    trowiconhandler onrowicon;
    trownumberhandler onrownumber;
    std::function<void(tvirtualbaselist*, int line, std::string& text)> onitemtext;
    std::function<void(tvirtualbaselist*, int line)> ondelete;
    std::function<void(tvirtualbaselist*, int line, uint16_t& indent)> onitemindent;
    uint8_t editdialogsize = 0;
    bool titlecaserows = false;
    bool indentrows = false;
    bool alwaysnotify = false;
    bool selectionhighlight = true;
    bool rowbuffering = true;
    std::function<void(tvirtualbaselist*, int& key)> onkeyfilter;
    rowpainter onprepaint;
    tnotifyevent onenter, onesc, onmenu;
    // The error text of the last edit operation.
    std::string errortext;

    // Operations added to the control's.
    virtual std::string itemtext(int line);
    virtual void setitemtext(int, const std::string&) {}
    virtual uint16_t itemindent(int line);
    virtual void spare() {}
    virtual std::string gettext();
    virtual void settext(const std::string& text);
    virtual void deleteitem(int line);

    // Overridden control operations.
    std::string contenttext() const override;
    void beginupdate() override;
    void endupdate() override;
    // Paints printed page p (from 0) into the bitmap; false beyond the last line.
    virtual bool printpage(plat::bitmap& bitmap, int pagewidth, int page, int pageheight);
    int printpagecount() override;
    int printcurrentpage() override;
    void settingsnotify(int phase) override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;
    void mousewheel() override;
    void autorepeat() override;
    void shiftchanged() override;
    bool canlayout() override;
    void layout() override;
    bool shortcut(const std::string& key) override;
    bool takesletters() const override { return true; }

    // Lines and selection.
    int indexof(const std::string& text);
    int findprefix(int start, const std::string& text, bool wrap);
    int findnext(const std::string& text) { return findprefix(cursor + 1, text, true); }
    void setmultiselect(bool on);
    int selstart() const;
    int selcount() const;
    bool isselected(int line) const;
    std::string selectedtext();
    std::string getselection() { return selectedtext(); }
    int itemindex() const { return cursor; }

    // State.
    bool setstate(int newanchor, int newcursor, bool notify, int newrowheight, int newcount, int newtop);
    bool changestate(int newcursor, int newtop, bool notify, int newrowheight, int newcount);
    void setcount(int value);
    void settoprow(int line);
    void setrowheight(int pixels);
    void setitemindex(int line);
    void refresh();
    int toprow() const;
    int firstvisible() const { return std::max(toprow(), 0); }
    int lastvisible() const;
    int visiblerows() const;
    int rowat(int y, bool clamp) const;
    void setrowicon(const std::string& text);
    void placescrollbar();
    // Rows per printed page (at least 1).
    static int rowsperpage();

    // Painting.
    void paintrow(plat::canvas& canvas, bool selected, const plat::rect& r, int line);
    // The top row and the selected state of every visible row.
    std::string takesnapshot() const;
    // A repaint that skips the rows whose selected state the snapshot holds.
    void repaintchanged();

    // Edit commands (listedit.cpp).
    bool canselectall() const;
    bool cancut() const;
    bool cancopy() const;
    bool cancopyall() const;
    bool canpaste() const;
    bool candelete() const;
    bool canupper() const;
    bool canlower() const;
    bool canedit() const;
    bool canprint() const { return printable != 0; }
    bool canshowmenu() const;
    std::string textbefore();
    std::string textselected();
    std::string textafter();
    int deleteselected();
    bool cut();
    bool copy();
    bool copyall();
    bool paste();
    bool deletelines();
    bool upper();
    bool lower();
    bool edit();
    bool selectall();
    bool print();
    bool toggleprintmarkers();
    // The command of an edit menu code is offered now.
    bool canrun(int32_t code) const;
    // Runs the command of an edit menu code; false when it failed.
    bool runcommand(int32_t code);
    void showmenu();

private:
    static const editcommand<tvirtualbaselist> commands[];
    void scrolled(tobjectex* sender);
    void rowiconof(tvirtualcontrol*, int line, int& cell, tvirtualimage*& image);
    bool casechange(bool toupper);
    int clientwidthforrows() const { return clientwidth(); }
    plat::bitmap rowbuffer_;
};

} // namespace tolvex
