// The framework window: a borderless window whose whole content is a tree of owner-drawn
// controls under one root page, with a header as its first row. The window lays the tree out,
// paints it through clip regions into its back buffer (formpaint.cpp), runs a periodic tick on
// the timer service and keeps itself inside the work area.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/general/windowhelpers.h"
#include "core/services/objectex.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

namespace plat::win {
class window;
struct event;
} // namespace plat::win

namespace tolvex {

class tvirtualcontrol;
class tvirtualpage;
class tvirtualheader;
class tvirtualcontrols;

// Input sources and phases.
enum : uint8_t { sourcenone = 0, sourcemouse = 1, sourcechar = 2, sourcekey = 3 };
enum : uint8_t { phasenone = 0, phasepress = 1, phasemove = 2, phaserelease = 3 };

// Window states: 0 normal (floating), 1 minimised, 2 filling the work area.
enum : uint8_t { statenormal = 0, stateminimized = 1, statefull = 2 };

class tvirtualform : public tobjectex {
public:
    // The form with its root page and header; the native window is made when it is shown.
    explicit tvirtualform(tvirtualform* owner = nullptr);
    ~tvirtualform() override;
    // Frees a form: teardown first, then the destructor.
    static void freeform(tvirtualform*& form);
    // The same for a pointer of a descendant's type, which is cleared too.
    template <class form_t> static void freeform(form_t*& form) {
        tvirtualform* f = form;
        form = nullptr;
        freeform(f);
    }
    void teardown();

    // Makes the native window (window class "TVirtualForm") at the form's bounds; false while
    // the class is not registered or the back end cannot make one.
    virtual bool createhandle();
    virtual void destroyhandle();
    plat::win::window* handle() const { return window_.get(); }
    bool handleallocated() const { return window_ != nullptr; }

    // Screen bounds, right and bottom outside.
    plat::rect bounds() const;
    // Passes the bounds through fitbounds first.
    virtual void setbounds(const plat::rect& r);
    void SetBounds(int l, int t, int w, int h) { setbounds({l, t, l + w, t + h}); }
    int width() const { return bounds().width(); }
    int height() const { return bounds().height(); }
    int clientwidth() const { return width(); }
    int clientheight() const { return height(); }
    // The form as the window helpers place it.
    tplaceable* placeable() { return &placer_; }
    // Clamps to the minimum size and the screen and, with the safe area on, keeps the screen
    // margin inside the work area. True only when the left or top edge had to move.
    bool fitbounds(int& l, int& t, int& w, int& h) const;

    void show();
    void hide();
    bool isvisible() const;
    // Moves a form in the normal state that reaches outside the work area wholly inside it (the
    // top left corner stays inside when the form is larger); every visible form that keeps
    // inside does so when the screen or its work area changes.
    void bringinside();
    // The native window's title: the caption, or the program's title when it has none.
    std::string windowtitle() const;

    // The tree.
    tvirtualpage* rootpage = nullptr;
    tvirtualheader* header = nullptr;
    tvirtualcontrol* pageset = nullptr;
    tvirtualcontrol* titlecontrol = nullptr;
    tvirtualcontrol* focused = nullptr;
    tvirtualcontrol* hover = nullptr;
    tvirtualcontrol* hintcontrol = nullptr;
    tvirtualform* companion = nullptr; // mainform answers it when the main form names one

    // Geometry.
    uint8_t ownstate = statenormal;
    plat::rect normalbounds;
    int32_t minwidth = 170, minheight = 0, screenmargin = 50;
    uint8_t keepinside = 1, borderresizable = 1, draganywhere = 0, stayontop = 0, secondary = 0;
    uint8_t fixedframe = 0, showtabs = 0, plainviewer = 0, hiddenheader = 0;
    // The native window is a platform pop-up (override-redirect, holding the pointer) instead of
    // a top-level window, set before the window is made: a press outside it takes its
    // activation, which ends an own loop.
    uint8_t popupwindow = 0;

    // Drag state (used by the input dispatch).
    uint8_t resizing = 0, moving = 0, resizecorner = 0, snapzone = 0;
    plat::rect dragstart;
    plat::point dragcursor, dragoffset;

    // Input state (read by the controls; filled by the input dispatch). buttondown is the down
    // flag of mouse input, keydown that of key input.
    plat::point mousepos{-1, -1}, presspos{-1, -1}, lastmousepos{-1, -1};
    uint8_t buttondown = 0, keydown = 0;
    uint8_t source = 0, phase = 0; // sourcenone.., phasenone..
    uint8_t pressdispatched = 0, moved = 0, releasepending = 0, busy = 0;
    uint8_t currentkey = 0;   // mouse: 0 left, 1 middle, 2 right; keys: the code (255 above)
    uint8_t heldpresskey = 0; // the focused control's press key while it is held down
    uint8_t shiftdown = 0, altdown = 0, ctrldown = 0;
    float wheelaccumulator = 0;
    // Input options, off unless the form sets them.
    uint8_t arrowmoves = 0, acceleratorletters = 0, esccancels = 0, enteraccepts = 0;
    // The names of a drop while it is handed out.
    int32_t dropindex = 0, dropcount = 0;

    // Timing (fixed-point ms of the tick clock).
    int64_t activitystamp = 0, last250 = 0, last500 = 0, last1000 = 0, activationtime = 0, presstime = 0;
    int32_t ticktimer = 0;
    int64_t tickinterval = 0;

    // Painting.
    int32_t paintdepth = 0;
    plat::point paintorigin;
    std::optional<plat::region> paintclip; // none: no clip
    uint8_t repaintpending = 0, paintnow = 0, paintallowed = 1, inpainthandler = 0, paintingfromhandler = 0,
            outlinepainted = 0, lastvisibility = 0, paintsuspended = 0, repaintwhenshown = 0;

    // Modal state.
    int32_t modalresult = 0;
    uint8_t accepted = 0, standardrun = 0, ownloop = 0, keeplooping = 0, keepopen = 0, wasactive = 0;
    tvirtualform* ownerwindow = nullptr;
    uint8_t active = 0;

    // Events.
    tnotifyevent onactivation, onafterinput1, onafterinput2, ontickevent, onfontchange;
    uint8_t readytoclose = 1;
    uint8_t dying = 0;

    // Virtual operations.
    virtual void itempicked(tvirtualcontrol*) {}
    virtual void arrange();
    // Paint requests: the control joins the dirty set, which the form paints before the loop
    // round's flush; inside the paint handler they paint at once. A deferred request while a
    // whole repaint is pending leaves it to that repaint. True only when painted at once.
    virtual bool paintpage(tvirtualcontrol* control, bool withchildren);
    virtual bool paintcontrol(tvirtualcontrol* control, bool withchildren, bool defer);
    virtual bool shortcut(const std::string& text);
    virtual bool execute();
    virtual int runmodal();
    virtual bool modalloop();
    virtual void updateshape();
    virtual void reload();

    void setcaption(const std::string& text);
    // The application icon changed: the native window and the head bar show the new one.
    void iconchanged();
    std::string caption() const { return caption_; }
    void setminwidth(int n) { minwidth = std::max(n, 0); }
    void setminheight(int n) { minheight = std::max(n, 0); }
    void setscreenmargin(int n) { screenmargin = std::max(n, 0); }
    void setkeepmargin(int n) { setscreenmargin(n); }
    void center();
    void setsizecentered(int w, int h);
    void grow(int dw, int dh);
    void setwindowstate(uint8_t state);
    uint8_t windowstate() const;
    void suspendpaint(bool flag);
    void setcursorkind(uint8_t kind);
    uint8_t cursorkind() const { return cursorkind_; }
    std::string helptext() const;
    void sethelptext(const std::string& text);
    void SetParent(tvirtualform* newparent);
    tvirtualform* parentform() const { return parent_; }

    // The timer service's tick of this form.
    void tick(tobjectex* sender);
    // Marks the form active and asks the next tick for a whole repaint.
    void requestrepaint();
    void keepworkarea();
    void updatepaintallowed();
    // The form is shown but its window is off screen (minimised or unmapped): nothing painted
    // now would be seen. Answers true and leaves a whole repaint for when it shows again.
    bool hiddenfrompaint();
    // Drops a focus, hover or hint control that may no longer have it.
    void checkfocus();

    // Input routing (forminput.cpp).
    void formmousedown(uint8_t button, int x, int y);
    void formmousemove(int x, int y);
    void formmouseup();
    // The pointer left the window: no control keeps the hover or its hint.
    void formmouseleave();
    void formkeydown(int key, uint8_t shift);
    void formkeypress(uint8_t c);
    void formkeyup(int key, uint8_t shift);
    void wmmousewheel(int delta);
    void wmdropfiles(const std::vector<std::string>& names);
    void dispatchinput();
    bool ismouseinput() const;
    bool iskeyinput() const;
    // The rectangle is not empty and holds the point (right and bottom outside).
    static bool pointinrect(int x, int y, const plat::rect& r);
    // The mouse lies more than 3 pixels from the press position on either axis.
    bool isdragging() const;
    bool hittest(int x, int y, bool focusableonly, bool enabledonly, tvirtualcontrol*& found);
    tvirtualcontrol* hittestcontrol(tvirtualcontrol* control, int x, int y, bool focusableonly, bool enabledonly);
    void setfocuscontrol(tvirtualcontrol* control);
    tvirtualcontrol* nextfocus(bool forward);
    // The root page and its descendants in tree order; the caller frees the list.
    tvirtualcontrols* controllist(bool visibleonly, bool enabledonly);
    tvirtualcontrols* usablecontrols() { return controllist(true, true); }
    using groupnotify = std::function<void(tvirtualcontrol* sender, tvirtualcontrol* control, int32_t key)>;
    void notifygroup(tvirtualcontrol* sender, int32_t key, const groupnotify& handler);
    std::string shortcuttext(int key) const;
    void mousekeys(int key);
    void sethintcontrol(tvirtualcontrol* control);
    std::string hovertext();
    void endmouseinput();
    void endkeyinput();
    bool isautorepeat() const;
    static bool isusable(const tvirtualcontrol* control);
    static bool isspecialkey(int key);
    bool isnavkey(int key) const;
    bool acceptsletters() const;
    // The hint window's text and whether it shows (after the rest time).
    std::string hint;
    uint8_t hintshown = 0;
    int64_t hinthidepause = 3000;
    int64_t lastmovetime = 0;
    // The pop-up that shows the hint near the cursor; made when first shown.
    std::unique_ptr<plat::win::window> hintwindow;
    void showhint(bool flag);
    // Closes the hint until the pointer rests again (a menu or pop-up opened over it).
    void dismisshint();

    // Window drags (formdrag.cpp).
    void setresizing(bool flag);
    void resizeby(uint8_t corner);
    void resizestep() { resizeby(5); }
    void setmoving(bool flag);
    void dragmove();
    // Modal runs (formdrag.cpp).
    void endmodal(int result);
    void closemodal(int result);
    void holdowner(bool flag);
    void bringmodalforward();
    // Another form's standard modal run is under way: this one takes no input.
    bool inputblocked() const;
    // Waits a bounded time for the shown window's activation, which a window manager grants later.
    void waitforactivation();

    // Placement and painting (formpaint.cpp).
    void layoutcontrol(tvirtualcontrol* control, bool force, bool repaintafter, bool useparent);
    void placecontrol(tvirtualcontrol* control) { layoutcontrol(control, false, true, true); }
    void layoutandplace(tvirtualcontrol* control, bool force, bool repaintafter, bool useparent, bool recursive);
    void placetree(tvirtualcontrol* control, plat::rect bound, bool recursive);
    void paintframe(tvirtualcontrol* root, plat::canvas& canvas);
    void setupcanvas(tvirtualcontrol* control, plat::canvas& canvas);
    // The paint handler: the window asked for its content.
    void formpaint();
    // Paints the whole window now and puts it on screen.
    void repaintwindow();
    bool ispainting() const { return paintdepth > 0; }
    // Paints at once, for what must show in the state of this moment: the paint handler's
    // whole tree, the caret's phase, a list's repaint of the rows its snapshot says changed.
    bool paintimmediately(tvirtualcontrol* control, bool withchildren);
    // Paints a control alone at once, clipped to a rectangle of its client area, and presents only
    // that rectangle: for controls that repaint a few small parts of themselves.
    bool paintcontrolpart(tvirtualcontrol* control, const plat::rect& clientpart);
    // Moves what the control shows of clientpart (client coordinates) on screen by dy rows
    // without painting, and answers the rectangle that moved (client coordinates): the caller
    // paints the rest of clientpart. Empty, with nothing moved, when the control's pixels there
    // are not its own alone or not up to date.
    plat::rect scrollcontrol(tvirtualcontrol* control, const plat::rect& clientpart, int dy);
    // The dirty set: a control in it is painted once however often it was asked for, with its
    // children when any request asked for them.
    void markdirty(tvirtualcontrol* control, bool withchildren);
    // A control being freed leaves the set.
    void forgetdirty(tvirtualcontrol* control);
    bool hasdirty() const { return !dirty_.empty(); }
    // Paints every dirty control once, in tree order (the form's pre-poll hook). True when
    // requests made while painting wait for the next round.
    bool paintdirty();
    // Controls painted since the form was made (each child counts), for measurement.
    uint64_t controlpaints = 0;
    // The canvas on the window's back buffer; none before the window exists.
    plat::canvas* formcanvas();
    bool childpaintable(tvirtualcontrol* child) const;

    // The control factory by type keyword (toolkit/factory/controlfactory.cpp): keyword (any
    // case), caption, glyph or extra text, help text, placement, parent (the root page when
    // none), click handler, and a settings slot (-1 for none) with its value type, default
    // and limits. Answers the new control or none.
    tvirtualcontrol* newcontrol(const std::string& keyword, const std::string& caption, const std::string& extra,
                                const std::string& help, uint8_t placement, tvirtualcontrol* parent,
                                const tnotifyevent& handler, int slot = -1, int type = 0,
                                const std::string& defaulttext = "", const std::string& limits = "");
    tvirtualcontrol* addcontrol(const std::string& keyword, const std::string& caption, const std::string& extra,
                                const std::string& help, uint8_t placement, tvirtualcontrol* parent,
                                const tnotifyevent& handler);
    // The short form: parent, keyword, caption and placement.
    tvirtualcontrol* addcontrol(tvirtualcontrol* parent, const std::string& keyword, const std::string& caption,
                                uint8_t placement) {
        return addcontrol(keyword, caption, "", "", placement, parent, {});
    }
    // A "link" on the root page, placement 0.
    tvirtualcontrol* addlink(const std::string& caption, const std::string& glyph, const std::string& help,
                             const tnotifyevent& handler);

protected:
    std::unique_ptr<plat::win::window> window_;
    plat::rect bounds_{0, 0, 100, 100};

    // Window events; the input dispatch joins here.
    virtual void handleevent(const plat::win::event& e);
    void formresize();

private:
    struct placer : tplaceable {
        tvirtualform* form = nullptr;
        trect bounds() const override;
        void setbounds(const trect& r) override;
    } placer_;
    std::string caption_;
    uint8_t cursorkind_ = 255;
    tvirtualform* parent_ = nullptr;
    std::unique_ptr<plat::canvas> canvas_;
    bool visible_ = false;
    bool paintcontrolnow(tvirtualcontrol* control, bool withchildren);
    // The control alone, without its children; false when it may not paint now.
    bool paintalone(tvirtualcontrol* control, plat::canvas& target);
    // False when the control shows nowhere (or cannot be reached from the root).
    bool visibleregionof(tvirtualcontrol* control, plat::region& visibleregion);
    std::optional<plat::rect> partrect_; // on the form: what paintalone is held to
    void dropdirty();
    // Appends the control's child indexes from the root down to paths_; false (nothing
    // appended) when it is not in the tree.
    bool appendtreepath(const tvirtualcontrol* control);
    struct dirtyentry {
        tvirtualcontrol* control; // none once painted or freed
        size_t pathstart, pathlength;
    };
    std::vector<tvirtualcontrol*> dirty_;
    std::vector<dirtyentry> painting_; // the set a paintdirty pass works through, in tree order
    std::vector<int> paths_;           // their tree paths, kept between passes for their room
    int painthook_ = 0;
    void paintmoveoverlay(plat::canvas* canvas);
    void paintsizetext(plat::canvas& canvas, const std::string& text);
    void noteactivity();
    // The rounded or plain window region of the form's size.
    void applyshape(bool redraw);
    void leaveopenforms();
    void enteropenforms();
};

// The forms that run an own modal loop, 200 slots.
namespace modalstack {
constexpr int slots = 200;
void push(tvirtualform* form);
void remove(tvirtualform* form);
tvirtualform* below(tvirtualform* form);
tvirtualform* topmost();
bool contains(tvirtualform* form);
void clear();
} // namespace modalstack
// The time of the last input to any framework window (fixed-point ms of the tick clock).
extern int64_t lastinputtime;

// Paints what every shown framework window was asked to paint, as the loop round's hooks do,
// for code that runs the timers itself (tests, benchmarks).
void paintdirtyforms();
// Frees the form made for the program's pages.
void freemainpages();
// The first top-level form made while no other was main; none after it is freed.
tvirtualform* firstmainform();
// A passing window made while no form was main (a dialog of a test or of start-up) is not the
// main one: closing it must not end the program.
void notmainform(tvirtualform* form);
// The form the application owns, as its form creation makes it (the clock's dial); the
// framework shutdown frees it, after the main pages.
void ownform(tvirtualform* form);
void freeownedform();

} // namespace tolvex
