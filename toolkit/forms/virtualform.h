// The framework window: a borderless window whose whole content is a tree of owner-drawn
// controls under one root page, with a header as its first row. The window lays the tree out,
// paints it through clip regions into its back buffer (formpaint.cpp), runs a periodic tick on
// the timer service and keeps itself inside the work area.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

// Window states: 0 normal (floating), 1 minimised, 2 filling the work area.
enum : uint8_t { statenormal = 0, stateminimized = 1, statefull = 2 };

class tvirtualform : public tobjectex {
public:
    // The form with its root page and header; the native window is made when it is shown.
    explicit tvirtualform(tvirtualform* owner = nullptr);
    ~tvirtualform() override;
    // Frees a form: teardown first, then the destructor.
    static void freeform(tvirtualform*& form);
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

    // Drag state (used by the input dispatch).
    uint8_t resizing = 0, moving = 0, resizecorner = 0, snapzone = 0;
    plat::rect dragstart;
    plat::point dragcursor, dragoffset;

    // Input state (read by the controls; filled by the input dispatch).
    plat::point mousepos{-1, -1}, presspos{-1, -1};
    uint8_t buttondown = 0, keydown = 0;

    // Timing (fixed-point ms of the tick clock).
    int64_t activitystamp = 0, last250 = 0, last500 = 0, last1000 = 0, activationtime = 0, presstime = 0;
    int32_t ticktimer = 0;
    int64_t tickinterval = 0;

    // Painting.
    int32_t paintdepth = 0;
    plat::point paintorigin;
    std::optional<plat::region> paintclip; // none: no clip
    uint8_t repaintpending = 0, paintnow = 0, paintallowed = 1, inpainthandler = 0, paintingfromhandler = 0,
            outlinepainted = 0, lastvisibility = 0, paintsuspended = 0;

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
    virtual bool paintpage(tvirtualcontrol* control, bool withchildren);
    virtual bool paintcontrol(tvirtualcontrol* control, bool withchildren, bool defer);
    virtual bool shortcut(const std::string&) { return false; }
    virtual void updateshape();
    virtual void reload();

    void setcaption(const std::string& text);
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
    // Drops a focus, hover or hint control that may no longer have it.
    void checkfocus();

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
    // The canvas on the window's back buffer; none before the window exists.
    plat::canvas* formcanvas();
    bool childpaintable(tvirtualcontrol* child) const;

    // The factory entry the form's tree is built with (keywords of the toolkit's controls).
    tvirtualcontrol* addcontrol(tvirtualcontrol* parent, const std::string& keyword, const std::string& caption,
                                uint8_t placement);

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
    void paintmoveoverlay(plat::canvas* canvas);
    void paintsizetext(plat::canvas& canvas, const std::string& text);
    void noteactivity();
    // The rounded or plain window region of the form's size.
    void applyshape(bool redraw);
    void leaveopenforms();
    void enteropenforms();
};

// Frees the form made for the program's pages.
void freemainpages();
// The first top-level form made while no other was main; none after it is freed.
tvirtualform* firstmainform();

} // namespace tolvex
