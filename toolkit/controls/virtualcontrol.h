// The base of every owner-drawn control. A control has no window of its own: it is a rectangle
// inside a framework window, painted on the window's canvas, placed by its parent's flow
// layout and fed with input by the window. Controls form a tree under the window's root page.
// The sizes and the layout live in controllayout.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/general/colors.h"
#include "core/services/objectex.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"
#include "toolkit/controls/controllist.h"

namespace tolvex {

class tvirtualform;
struct colorset;

constexpr tcolor nocolor = 0x1FFFFFFF;

// Placement of a child in its parent's flow layout.
enum : uint8_t { placenone = 0, placeleft = 1, placeright = 2, placerow = 3 };
// Interaction flags.
enum : uint8_t { interacthover = 1, interactfocus = 2 };

class tvirtualcontrol : public tobjectex {
public:
    // Controls are made through create: a control cannot exist without a form. Without one
    // the program says so and nothing is made.
    template <class T, class... A> static T* create(tvirtualform* form, A&&... args) {
        if (!checkform(form)) return nullptr;
        try {
            T* control = new T(form, std::forward<A>(args)...);
            return control;
        } catch (...) {
            return nullptr;
        }
    }
    // Frees a control made by create: teardown first, then the destructor.
    static void freecontrol(tvirtualcontrol*& control);

    explicit tvirtualcontrol(tvirtualform* owner);
    ~tvirtualcontrol() override;

    // Fields, in the designed order.
    uint8_t cursorkind = 0;
    colorset* colors = nullptr; // the standard set unless the title set is chosen
    tvirtualform* form = nullptr;
    tvirtualcontrol* lowestchild = nullptr;
    tvirtualcontrol* rootpage = nullptr;
    tvirtualcontrol* parent = nullptr;
    std::unique_ptr<tvirtualcontrollist> children;
    int64_t lastclicktime = 0; // fixed-point ms of the tick clock
    int32_t tooltiptime = 3000;
    int32_t id = 0;
    int32_t listenerindex = -1;
    int32_t sysptr = -1;
    int32_t originx = 0, originy = 0;
    int32_t updatelockcount = 0;
    int32_t countdown = 0;
    int32_t countdownfirst = 0; // the count it started from, whose caption is the widest
    int32_t ticktimer = 0, countdowntimer = 0;
    int32_t topgap = 0, gapafter = 0, margin = 0;
    int32_t border = 1;
    int32_t left = 0, top = 0, width = 32, height = 32;
    long double progress = 0;
    int32_t clickx = 0, clicky = 0;
    uint8_t placement = placeleft;
    plat::rect formrect, visiblerect; // kept by the form
    uint8_t acceptsdrops = 0;
    uint8_t fullyvisible = 0, printable = 0, dying = 0;
    uint8_t relayoutonorigin = 1;
    uint8_t partofparent = 0;
    uint8_t visible = 0, enabled = 1;
    uint16_t tabgap = 2;
    std::string tabcolumns; // 3-byte records: alignment, 16-bit little-endian position
    std::string tooltiptext;
    uint8_t interaction = interacthover | interactfocus;
    uint8_t cornerstyle = 0; // 0 follow the setting, 1 curved, other square
    uint8_t heightmode = 3, widthmode = 0;
    tnotifyevent oncontext, onchanged, onoriginchanged, onresized, oncountdown, onautorepeat, onwheel, oninput,
        onclick, ondoubleclick;
    std::function<void(tvirtualcontrol*, plat::canvas&)> onpaintborder, onpaint;
    std::function<bool(tvirtualform*, tvirtualcontrol*, const std::string& filename, int x, int y,
                       const std::string& text)>
        ondrop;
    uint8_t boundsstale = 0;
    uint8_t detached = 1;
    uint8_t buffered = 0;
    plat::bitmap* paintbuffer = nullptr; // set by the form while the control paints into one
    uint8_t dirtymark = 0;               // kept by the form: 0 clean, 1 itself, 2 with its children
    uint32_t paints = 0;                 // times the form painted the control, for measurement
    int32_t tag = 0;
    // Kept for the page that owns the control.
    int32_t ownerint = 0;
    std::string ownertext1, ownertext2, ownertext3;
    tvirtualcontrol* ownercontrol1 = nullptr;
    tvirtualcontrol* ownercontrol2 = nullptr;
    int32_t* ownerintref = nullptr;
    uint8_t ownerflag = 0;
    int32_t percent = 2; // percent width
    int32_t rows = 2;
    uint8_t pressedtextcolor = 1, underlinehot = 1, greydisabled = 1, highlightbackground = 1, highlightframe = 1;
    uint8_t pressoffset = 0;
    uint8_t repaintonpress = 1;
    uint8_t passive = 0;
    uint8_t rownumbers = 0;
    uint8_t fillheight = 0, fillline = 0, filllowestchild = 1, reverserightflow = 0;
    int32_t modalresult = 0;
    uint8_t repaintparentonvisibility = 1;
    uint8_t contextmenu = 0;
    uint8_t keepglyphcolors = 0;
    tcolor ownbackground = nocolor;
    uint8_t captionchangeeffect = 0; // 0 repaint, 1 re-lay out, other nothing
    uint8_t clampchildrenheight = 1;
    uint8_t visibilityset = 0;
    uint8_t layoutsuspended = 0;
    uint8_t initialvisibility = 1;
    uint8_t pressedanywhere = 1;
    uint8_t glyphanimates = 1;
    std::string shortcuttext;
    uint8_t acceleratorletter = 0;
    uint8_t presskey = 0;
    uint8_t tabstop = 1;
    std::string hinttext, secondhelptext, usagehelptext;
    // Used by the window and the controls that build on this one.
    int32_t wheelstep = 0; // lines per wheel notch; 0 counts 1
    int32_t groupkey = 0;
    tnotifyevent onshortcut;
    // Asked for a shortcut text the focused control did not handle; true when handled.
    std::function<bool(tvirtualcontrol*, const std::string&)> onshortcutevent;
    // Copied into a picture made for the control: on, a picture without transparency of its own
    // (a text picture, a bitmap) leaves its key colour, the top-left pixel's, out.
    uint8_t transparent = 1;
    uint8_t pressedhovercolor = 0;  // the pressed background is the hover colour
    uint8_t norecolor = 0;          // icons keep their black
    tvirtualcontrol* scrolledby = nullptr;

    // Virtual operations.
    virtual std::string caption() const { return caption_; }
    virtual void setcaption(const std::string& text);
    virtual void settimer(int64_t interval);
    virtual void setcursor(uint8_t kind) { cursorkind = kind; }
    virtual std::string contenttext() const;
    int preferredwidth();
    virtual int contentwidth() { return standardwidth(); }
    virtual int fixedwidth() { return width; }
    virtual int standardwidth();
    virtual int largewidth();
    virtual int parentwidth();
    virtual int childrenwidth();
    virtual int percentwidth();
    int preferredheight();
    virtual int contentheight() { return standardheight(); }
    virtual int fixedheight() { return height; }
    virtual int textheight();
    virtual int standardheight();
    virtual int paddedheight() { return standardheight() + 2; }
    virtual int rowsheight();
    virtual int textrowsheight();
    virtual int largeheight();
    virtual int parentheight();
    virtual int childrenheight();
    virtual void setheightmode(uint8_t mode) { heightmode = mode; }
    virtual void beginupdate() { ++updatelockcount; }
    virtual void endupdate() { unlockupdate(true); }
    virtual void unlockupdate(bool repaintafter);
    // A left release from the mouse inside the control's visible rectangle.
    virtual bool isclicked() const;
    // Takes the focus, ends a modal run with the control's modal result and fires the click
    // handler; only while enabled.
    virtual void click();
    virtual void invalidate() { repaint(false); }
    virtual std::string printcaption() const;
    // One page of a printable control into the bitmap (which it may size), by page width and
    // height in pixels; the page number may be corrected. Nothing to print in the base.
    virtual bool printpage(plat::bitmap*, int32_t, int32_t&, int32_t) { return false; }
    virtual int printpagecount() { return 0; }
    virtual int printcurrentpage() { return 0; }
    virtual void settingsnotify(int) {}
    virtual bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text);
    virtual void paintborder(plat::canvas& canvas);
    virtual void paint(plat::canvas& canvas);
    // Input the form routes to the control: clicks, press repaints, context and input handlers.
    virtual void handleinput();
    virtual void mousewheel();
    virtual void autorepeat();
    virtual void shiftchanged() {}
    virtual void tick() {}
    virtual void doubleclick();
    // The next click is no double click.
    void forgetclick();
    // Text, list and drop-down controls take typed letters themselves.
    virtual bool takesletters() const { return false; }
    // A countdown in whole seconds shown after the caption; reaching 0 clicks the control.
    void setcountdown(int seconds);
    void countdownstep();
    int64_t tickinterval() const;
    int printcount();
    int printposition();
    // printpage for a printable control once the bitmap holds 24-bit pixels; false otherwise.
    bool printto(plat::bitmap* bitmap, int32_t pagewidth, int32_t& page, int32_t pageheight);
    virtual bool canlayout();
    virtual void layout() { flowlayout(0); }
    virtual void flowlayout(int indent);
    virtual bool shortcut(const std::string&) { return false; }
    virtual void changed() { onchanged(this); }

    // Children made through the form's factory by type keyword, this control their parent
    // (controlchildren.cpp). The last argument is a "TABS:" column spec or a glyph.
    virtual tvirtualcontrol* addchild(const std::string& keyword, const std::string& caption,
                                      const tnotifyevent& handler, uint8_t placement, const std::string& hint = "",
                                      const std::string& glyph = "");
    // The same with a settings slot, declared with its value type, limits and default.
    virtual tvirtualcontrol* addsettingchild(const std::string& keyword, const std::string& caption,
                                             const std::string& limits, const std::string& defaulttext, int type,
                                             int slot, const tnotifyevent& handler, uint8_t placement,
                                             const std::string& hint = "", const std::string& glyph = "");
    // A link child in this control's colours, from the right or the left.
    tvirtualcontrol* addlink(const std::string& caption, const std::string& glyph, const tnotifyevent& handler,
                             const std::string& hint, bool fromright);
    tvirtualcontrol* addlinkright(const std::string& caption, const std::string& glyph, const tnotifyevent& handler,
                                  const std::string& hint = "") {
        return addlink(caption, glyph, handler, hint, true);
    }
    tvirtualcontrol* addlinkleft(const std::string& caption, const std::string& glyph, const tnotifyevent& handler,
                                 const std::string& hint = "") {
        return addlink(caption, glyph, handler, hint, false);
    }

    // The tree.
    void teardown();
    void freechildren();
    void setparent(tvirtualcontrol* newparent);
    // Puts an existing control into this one as a full-width row, enabled, attached and shown.
    void embed(tvirtualcontrol* control);
    void setchildrenplacement(uint8_t value);
    // Attaches a control made for this parent: it takes the parent's layout suspension and
    // initial visibility, and its initial visibility applies unless visibility was set.
    void attach();

    // State and geometry.
    void setvisible(bool flag);
    void setenabled(bool flag);
    bool isenabled() const;
    bool isshowing() const;
    bool canfocus() const;
    bool hasfocus() const;
    bool canhover() const;
    bool ishot() const;
    bool ispressed() const;
    void setinteraction(uint8_t flags);
    void setstandardcolors(bool standard);
    bool isstandardcolors() const;
    bool iscurved() const;
    int mousex() const;
    int mousey() const;
    int pressx() const;
    int pressy() const;
    int screenleft() const;
    int screentop() const;
    bool ismouseinside() const;
    plat::rect clientrectonform() const;
    void setprogress(long double value);

    // Bounds and client area.
    bool setboundsex(int l, int t, int w, int h, bool force);
    bool setboundsonly(int l, int t, int w, int h) { return setboundsex(l, t, w, h, false); }
    void setbounds(int l, int t, int w, int h);
    void setwidth(int w) { setbounds(left, top, w, height); }
    void setheight(int h) { setbounds(left, top, width, h); }
    void setborder(int pixels);
    int clientwidth() const { return std::max(width - 2 * border, 0); }
    int clientheight() const { return std::max(height - 2 * border, 0); }
    plat::rect clientrect() const { return {0, 0, clientwidth(), clientheight()}; }
    plat::rect outerrect() const { return {0, 0, width, height}; }
    plat::rect rectat(int x, int y) const { return {x, y, x + width, y + height}; }

    // Origin (scrolling).
    void setorigin(int x, int y, bool relayout);
    void setoriginy(int y) { setorigin(originx, y, relayoutonorigin != 0); }
    void originchanged();

    // Layout.
    void relayout(bool repaintafter);
    void relayoutform();

    // Tab columns.
    static bool istabspec(const std::string& text);
    void settabs(const std::string& text);
    int tabcount() const { return static_cast<int>(tabcolumns.size() / 3); }
    // Alignment (0 left, 1 right, 2 centre) and the position scaled by the interface scale.
    bool tab(int index, int& alignment, int& position) const;
    std::string tabstext() const;

    // Painting.
    // Asks the form to paint the control and its children before the loop round's flush.
    void repaint(bool deferred);
    void invalidatenow() { repaint(false); }
    void invalidatedeferred() { repaint(true); }
    // Paints the control and its children at once, for what must show in the state of this
    // moment (the caret's phase).
    void paintimmediately();
    virtual bool canpaint() const;
    bool isupdating() const;
    void drawprogress(plat::canvas& canvas);
    // The plain painting: the client area filled, the progress bar and the caption at the indent.
    void paintplain(plat::canvas& canvas, int indent);
    // Grey while disabled, lighter while hot or focused, none otherwise.
    enum class glyphlook : uint8_t { none, grey, lighter };
    glyphlook glyphfilter() const;

    // Caption and texts.
    std::string displaycaption() const;
    // The caption with the countdown's first count: the widest it shows while counting down.
    std::string widestcaption() const;

    // The standard text height: the larger of the two font maps' row heights (at least 1).
    static int standardtextheight();

protected:
    std::string caption_;

private:
    static bool checkform(tvirtualform* form);
    static int32_t nextid_;
    int placecount_ = 0; // re-placements of a grid while its height settles
};

// The tree setters over a control and all its descendants.
void freezetree(tvirtualcontrol* control, bool flag);
void setshowntree(tvirtualcontrol* control, bool flag);
void setcornerstyletree(tvirtualcontrol* control, uint8_t style);

} // namespace tolvex
