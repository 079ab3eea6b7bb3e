// The framework's dialog: a framework window whose root page holds, under the header, a body
// page for the dialog's controls (optionally split into two panes side by side) and a button
// bar along the bottom. Before a modal run the dialog sizes itself to its content within the
// work area and centres itself, or it is placed at an anchor.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/forms/virtualform.h"

namespace tolvex {

class tvirtualcontrol;
class tvirtualpage;
class tvirtualpagevsplit;
class tvirtualedit;

class tvirtualdlg : public tvirtualform {
public:
    // The owner is ignored: dialogs are always top-level windows.
    explicit tvirtualdlg(tvirtualform* owner = nullptr);
    ~tvirtualdlg() override;

    tvirtualpage* mainbody = nullptr;
    tvirtualpage* buttonbar = nullptr;
    tvirtualpage* custombody = nullptr; // a descendant's body in place of the main one
    tvirtualpagevsplit* split = nullptr;
    tvirtualpage* currentpage = nullptr; // receives the next added control
    int32_t bottomgap = 5;
    tvirtualedit* edit = nullptr; // the text box an input dialog records
    int32_t minimumwidth = 450;
    uint8_t autosizeflag = 1, barshown = 1, centerflag = 1;
    int32_t runcount = 0;
    int32_t tag = 0;

    // The split page when split, else the custom body, else the main body.
    tvirtualpage* bodypage() const;
    // Once only: two panes side by side at 35 percent; the first becomes current.
    void splitbody(bool firstscrolls, bool secondscrolls);
    // Pane 0, or 1 for any other index, becomes current; nothing without a split.
    void selectpane(int index);

    // Add operations: each answers none while this dialog's standard modal run is under way.
    // A button in the bar, flowing from the right, ending the run with the result kind.
    tvirtualcontrol* addbutton(const std::string& caption, const std::string& glyph, const std::string& help,
                               int result);
    tvirtualcontrol* addbuttonhandled(const std::string& caption, const std::string& glyph, const std::string& help,
                                      int result, const tnotifyevent& handler);
    // A multi-line text view, wrapped when asked, 8 text rows high.
    tvirtualcontrol* addtext(const std::string& caption, const std::string& text, bool wrap);
    tvirtualcontrol* addsep();
    tvirtualcontrol* addlabel(const std::string& caption, const std::string& extra);
    tvirtualcontrol* addtick(const std::string& caption, const std::string& extra);
    tvirtualcontrol* addscrollbar(const std::string& caption, const std::string& extra, bool vertical, int minimum,
                                  int position, int maximum);
    tvirtualcontrol* addedit(const std::string& caption, const std::string& text);
    // An editable drop list: the choices text's first character separates the choices; the row
    // icon is drawn on every row of its pop-up list.
    tvirtualcontrol* adddroplist(const std::string& caption, const std::string& text, const std::string& choices,
                                 const std::string& rowicon);
    tvirtualcontrol* adddropliststatic(const std::string& caption, int index, const std::string& choices,
                                       const std::string& glyph);
    // A list of the items (one a line), 8 text rows high.
    tvirtualcontrol* addlist(const std::string& caption, const std::string& items, const std::string& rowicon);

    // Lays out the bar and the main body, then the form's arrange.
    void arrange() override;
    // Places the header, the body and the bar in the root page (every resize of the root).
    void layoutparts();
    // Sizes the dialog to its content: width between the minimum and the work area.
    void autosize();
    int runmodal() override;
    bool modalloop() override;
    // Places the dialog at the anchor (none, a control, a form, or one of tmisc's cursor
    // markers) and runs it; width or height of 0 or less keep the current size.
    virtual bool executeat(tobjectex* anchor, int width, int height);

    // The head bar's animated picture (a text picture or an "anm:" picture).
    void seticon(const std::string& picture);

private:
    bool refused() const { return standardrun != 0 || dying; }
    tvirtualcontrol* addrow(const std::string& keyword, const std::string& caption, const std::string& extra);
    void onrootresize(tobjectex*) { layoutparts(); }
};

// A dialog made for one run and freed with its owner.
struct tdialogowner {
    tdialogowner() : dialog(new tvirtualdlg()) {}
    ~tdialogowner() { tvirtualform::freeform(dialog); }
    tdialogowner(const tdialogowner&) = delete;
    tdialogowner& operator=(const tdialogowner&) = delete;
    tvirtualdlg* dialog = nullptr;
};

// The dialog a control or form belongs to, none when it is no dialog's.
tvirtualdlg* owningdialog(tobjectex* object);

} // namespace tolvex
