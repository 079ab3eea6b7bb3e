/*
 * Runs the life of a framework window: it builds the root page and header, creates the platform
 * window when the form is shown, passes that window's events on and repaints from a timer. A form
 * may exist without a window, so bounds and shown state live in the form and are matched with the
 * window once there is one. A repaint request sets a flag that tick or show settles through
 * repaintwindow, while dirty controls are painted before the loop's flush. Teardown sets dying
 * before it lets go of anything, and event and timer handling stop there.
 */
#include "toolkit/forms/virtualform.h"

#include <algorithm>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/regions/windowshape.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/look/appearance.h"
#include "toolkit/look/cursors.h"
#include "toolkit/pages/helpstrip.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

// Clock values here count 10000 to the millisecond, so a wait of 250 * ms is 2500000.
constexpr int64_t ms = 10000; // fixed point

void ontick(void* data, tobjectex* sender) {
    static_cast<tvirtualform*>(data)->tick(sender);
}

trect totrect(const plat::rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Every form alive, for the paints of a loop round that code running its own timers ends. Never
// freed: a form may outlive the statics.
std::vector<tvirtualform*>& liveforms() {
    static auto* forms = new std::vector<tvirtualform*>;
    return *forms;
}

tvirtualform* mainone = nullptr;
tvirtualform* ownedform = nullptr; // the form the application owns, freed at shutdown

bool mainpagesreadyflag() {
    return mainpages == nullptr || mainpages->readytoclose;
}

// The active framework window, over which dialogs centre.
tvirtualform* activeform() {
    // Free slots hold null, which dynamic_cast passes on as null, so one test skips both them and
    // windows of other kinds.
    for (tobjectex* f : openforms)
        if (auto* form = dynamic_cast<tvirtualform*>(f); form != nullptr && form->active && !form->dying)
            return form;
    return nullptr;
}

std::optional<trect> activeformbounds() {
    if (tvirtualform* form = activeform()) return totrect(form->bounds());
    return std::nullopt;
}

// A smaller screen or work area must not leave a window where nobody can reach it.
void keepformsonscreen() {
    for (tobjectex* f : openforms)
        if (auto* form = dynamic_cast<tvirtualform*>(f);
            form != nullptr && !form->dying && !form->popupwindow && form->keepinside && form->isvisible())
            form->bringinside();
}

// The window a dialog belongs to, for the window manager: the active one, else the main one.
tvirtualform* dialogowner(const tvirtualform* dialog) {
    tvirtualform* owner = activeform();
    if (owner == nullptr || owner == dialog) owner = mainone;
    // A form can't own itself, and one that is dying or has no handle gives the window manager
    // nothing to attach to; null then means no owner.
    if (owner == nullptr || owner == dialog || owner->dying || owner->handle() == nullptr) return nullptr;
    return owner;
}

} // namespace

trect tvirtualform::placer::bounds() const {
    return totrect(form->bounds());
}

// Goes through the form's own setbounds, so the result may be fitted to the screen and differ from
// what was asked.
void tvirtualform::placer::setbounds(const trect& r) {
    form->setbounds(plat::rect{r.left, r.top, r.right, r.bottom});
}

// Builds the tree but no platform window; show has createhandle do that. The first form made
// without an owner becomes the main one. If no root page can be made the form stays without one,
// which is why other methods test for it.
tvirtualform::tvirtualform(tvirtualform* owner) {
    placer_.form = this;
    try {
        countobjectkind(okvirtualform, countup);
        const int64_t now = tickms();
        if (tmt* timers = gettimers()) timers->markidle(activitystamp);
        last250 = last500 = last1000 = activationtime = now;
        tickinterval = 200 * ms;
        if (owner != nullptr) SetParent(owner);
        if (owner == nullptr && mainone == nullptr) mainone = this;
        if (mainpagesready == nullptr) mainpagesready = &mainpagesreadyflag;
        setcurrentformbounds(&activeformbounds);
        plat::win::onscreenchange(&keepformsonscreen);

        rootpage = tvirtualcontrol::create<tvirtualpage>(this);
        if (rootpage != nullptr) {
            rootpage->rootpage = rootpage;
            rootpage->enabled = 1;
            rootpage->visible = 1;
            rootpage->visibilityset = 1;
            rootpage->border = 5;
            rootpage->detached = 0;
            rootpage->heightmode = 1;
            rootpage->widthmode = 1;
            rootpage->onpaintborder = [this](tvirtualcontrol* root, plat::canvas& canvas) {
                paintframe(root, canvas);
            };
            header = static_cast<tvirtualheader*>(addcontrol(rootpage, "header", "", placerow));
        }
        screenmargin = 50;
        minwidth = 170;
        minheight = (header != nullptr ? header->preferredheight() : 0) + 2 * (rootpage ? rootpage->border : 0);
        normalbounds = bounds_;
        // setcursorkind ignores a kind that is already set; going by way of 1 ends at 0 whatever
        // the field held.
        setcursorkind(1);
        setcursorkind(0);
        if (tmt* timers = gettimers()) ticktimer = timers->addtimer(true, {&ontick, this}, tickinterval);
        // Before the screen flush of every loop round, which shows what it painted.
        painthook_ = plat::app::addprepollhook([this] { return paintdirty(); });
        liveforms().push_back(this);
    } catch (...) {
        swallowed();
    }
}

// A form freed through freeform has been torn down already, and the second call returns at once.
tvirtualform::~tvirtualform() {
    try {
        teardown();
        // The field is emptied first, so code reached while the controls go finds no tree instead
        // of a half-freed one.
        tvirtualcontrol* root = rootpage;
        rootpage = nullptr;
        tvirtualcontrol::freecontrol(root);
        header = nullptr;
        destroyhandle();
        plat::app::removeprepollhook(painthook_);
        std::erase(liveforms(), this);
        countobjectkind(okvirtualform, countdown);
    } catch (...) {
        swallowed();
    }
}

void paintdirtyforms() {
    // By index: a paint may make or free a form.
    std::vector<tvirtualform*>& forms = liveforms();
    for (size_t i = 0; i < forms.size(); ++i)
        forms[i]->paintdirty();
}

// Empties the caller's pointer before anything else, so a second call from inside the teardown
// finds null and returns. Teardown runs ahead of delete, while anything a derived class adds is
// still whole.
void tvirtualform::freeform(tvirtualform*& form) {
    if (form == nullptr) return;
    tvirtualform* f = form;
    form = nullptr;
    try {
        f->teardown();
        delete f;
    } catch (...) {
        swallowed();
    }
}

// Cuts the ties through which the form could still be reached: the timer, the open list, modal
// runs and the pointers kept for the program. It works once, and dying is set first so that calls
// coming back during the steps are turned away.
void tvirtualform::teardown() {
    if (dying) return;
    dying = 1;
    try {
        focused = hover = hintcontrol = nullptr;
        paintsuspended = 1;
        dropdirty();
        hintwindow.reset();
        hide();
        SetParent(nullptr);
        if (window_) window_->acceptfiles(false);
        // The timer holds the form as a bare pointer, so it has to go before the form's memory
        // does.
        if (tmt* timers = gettimers()) timers->removetimer(ticktimer);
        leaveopenforms();
        // Runs owned by this window end with it, and never reach it again.
        for (tobjectex* o : openforms)
            if (auto* f = dynamic_cast<tvirtualform*>(o); f != nullptr && f->ownerwindow == this) {
                f->ownerwindow = nullptr;
                if (f->standardrun || f->ownloop) f->endmodal(2);
            }
        // Cleared so that freemainpages and freeownedform can't free the form a second time.
        if (mainpages == this) mainpages = nullptr;
        if (mainone == this) mainone = nullptr;
        if (ownedform == this) ownedform = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Returns true at once when the window exists. A failure on the way drops both window and canvas,
// so the form ends with both or neither and a later call can try again.
bool tvirtualform::createhandle() {
    if (window_) return true;
    if (!virtualformclassregistered()) return false;
    try {
        plat::win::createparams p;
        p.classname = virtualformclassname;
        if (popupwindow) p.kind = plat::win::windowkind::popup;
        p.title = windowtitle();
        p.bounds = bounds_;
        // A parent's window comes first. A secondary form left without an owner looks for the
        // active or main form, while popups go without that search.
        p.owner = parent_ != nullptr ? parent_->handle() : nullptr;
        if (p.owner == nullptr && secondary && !popupwindow)
            if (tvirtualform* owner = dialogowner(this)) p.owner = owner->handle();
        window_ = plat::win::createwindow(p);
        if (!window_) return false;
        if (!popupwindow) window_->seticon(applicationicon.picture());
        window_->sethandler([this](plat::win::window&, const plat::win::event& e) { handleevent(e); });
        window_->setminsize(minwidth, minheight);
        window_->setstayontop(stayontop != 0);
        // The platform may have placed the window differently from what was asked, so the real
        // bounds are read back.
        bounds_ = window_->bounds();
        canvas_ = std::make_unique<plat::canvas>(window_->buffer());
        applyshape(false);
    } catch (...) {
        swallowed();
        window_.reset();
        canvas_.reset();
    }
    return window_ != nullptr;
}

// The bounds are saved so that bounds() still answers once the window is gone. The canvas draws
// into the window's buffer and so goes first.
void tvirtualform::destroyhandle() {
    if (!window_) return;
    bounds_ = window_->bounds();
    canvas_.reset();
    window_.reset();
}

// The canvas is tied to one buffer and is made anew when the window hands out another. A pointer
// got here should not be kept from one paint to the next.
plat::canvas* tvirtualform::formcanvas() {
    if (!window_) return nullptr;
    if (!canvas_ || &canvas_->target() != &window_->buffer()) canvas_ = std::make_unique<plat::canvas>(window_->buffer());
    return canvas_.get();
}

plat::rect tvirtualform::bounds() const {
    return window_ ? window_->bounds() : bounds_;
}

// Fits the size and then the position in place, and returns true only if the position changed. At
// least screenmargin pixels must stay inside the area: with an area from 0, a margin of 50, a
// width of 400 and l at -380, only 20 would show, so l becomes -350.
bool tvirtualform::fitbounds(int& l, int& t, int& w, int& h) const {
    const int sw = std::max(plat::win::screenwidth(), 1), sh = std::max(plat::win::screenheight(), 1);
    // A screen narrower than minwidth lowers the minimum to its own width, which keeps the limits
    // in order for std::clamp.
    w = std::clamp(w, std::min(minwidth, sw), std::max(sw, std::min(minwidth, sw)));
    h = std::clamp(h, std::min(minheight, sh), std::max(sh, std::min(minheight, sh)));
    if (!safearea || !keepinside) return false;
    const plat::rect area =
        ownstate == statefull ? plat::rect{0, 0, sw, sh} : plat::win::workarea();
    const int m = screenmargin;
    const int oldl = l, oldt = t;
    if (int64_t(l) + w < int64_t(area.left) + m)
        l = area.left + m - w;
    else if (l > area.right - m)
        l = area.right - m;
    // With its header shown a form may not start above the screen, where the header would be out
    // of reach. Without one, just the margin rule applies to the top.
    const bool headershown = rootpage != nullptr && rootpage->visible && header != nullptr && header->visible;
    if (t < 0 && headershown)
        t = 0;
    else if (int64_t(t) + h < int64_t(area.top) + m)
        t = area.top + m - h;
    else if (t > area.bottom - m)
        t = area.bottom - m;
    return l != oldl || t != oldt;
}

// The request passes through fitbounds, and afterwards the window's own answer is kept. Without a
// window the fitted bounds wait in bounds_ for createhandle.
void tvirtualform::setbounds(const plat::rect& r) {
    if (dying) return;
    try {
        int l = r.left, t = r.top, w = r.width(), h = r.height();
        fitbounds(l, t, w, h);
        const plat::rect fitted{l, t, l + w, t + h};
        bounds_ = fitted;
        if (window_) {
            window_->setbounds(fitted);
            bounds_ = window_->bounds();
        }
    } catch (...) {
        swallowed();
    }
}

// The shown state is set first, because painting tests isvisible. The repaint is then run here, so
// the form need not wait for the next tick to get its content.
void tvirtualform::show() {
    if (dying) return;
    try {
        if (!window_ && !createhandle()) {
            visible_ = true; // a form without a window still counts as shown for its tree
            enteropenforms();
            return;
        }
        visible_ = true;
        enteropenforms();
        window_->show();
        layoutcontrol(rootpage, true, false, false);
        requestrepaint();
        repaintwindow();
    } catch (...) {
        swallowed();
    }
}

void tvirtualform::hide() {
    visible_ = false;
    if (window_) window_->hide();
    leaveopenforms();
}

// visible_ is what the form was told, and a window, once there is one, has to agree.
bool tvirtualform::isvisible() const {
    return visible_ && (!window_ || window_->visible());
}

void tvirtualform::enteropenforms() {
    if (std::find(openforms.begin(), openforms.end(), this) != openforms.end()) return;
    // The slot after the highest occupied one, compacting when the last slot is taken.
    auto last = std::find_if(openforms.rbegin(), openforms.rend(), [](tobjectex* f) { return f != nullptr; });
    // Gives the index after the highest occupied slot: 3 for A, null, B, null. For A, null, B it
    // is 3 as well, which is past the end, so the forms move up to A, B, null and the slot becomes
    // 2.
    size_t next = static_cast<size_t>(openforms.rend() - last);
    if (next >= openforms.size()) {
        std::stable_partition(openforms.begin(), openforms.end(), [](tobjectex* f) { return f != nullptr; });
        next = static_cast<size_t>(std::count_if(openforms.begin(), openforms.end(),
                                                 [](tobjectex* f) { return f != nullptr; }));
        // With no slot left the form runs unlisted, and searches through openforms don't find it.
        if (next >= openforms.size()) return;
    }
    openforms[next] = this;
}

// The slot is emptied, not removed, so the other forms keep theirs and loops over openforms stay
// valid.
void tvirtualform::leaveopenforms() {
    std::replace(openforms.begin(), openforms.end(), static_cast<tobjectex*>(this), static_cast<tobjectex*>(nullptr));
}

void tvirtualform::handleevent(const plat::win::event& e) {
    if (dying) return;
    try {
        using plat::win::eventkind;
        // Releases of a button or key are left out, so a press that began before the input was
        // blocked still gets its end.
        const bool input = e.kind == eventkind::mousedown || e.kind == eventkind::mousemove ||
                           e.kind == eventkind::keydown || e.kind == eventkind::keypress ||
                           e.kind == eventkind::wheel || e.kind == eventkind::dropfiles;
        if (input && inputblocked()) return;
        switch (e.kind) {
        case eventkind::paint:
            formpaint();
            break;
        case eventkind::resize:
            formresize();
            break;
        case eventkind::move:
            bounds_ = window_ ? window_->bounds() : bounds_;
            break;
        // Minimising or restoring one window is the application's.
        case eventkind::minimized:
            updatepaintallowed();
            callnotify(this, applicationminimize);
            break;
        case eventkind::restored:
            updatepaintallowed();
            callnotify(this, applicationrestore);
            break;
        case eventkind::activate:
        case eventkind::deactivate: {
            const uint8_t now = e.kind == eventkind::activate;
            if (now) activationtime = tickms();
            // Repeated events of the same kind don't notify again, though a repeated activation
            // renews activationtime.
            if (now != active) {
                active = now;
                callnotify(this, onactivation);
            }
            break;
        }
        case eventkind::mousedown:
            formmousedown(e.button == plat::win::mousebutton::left    ? 0
                          : e.button == plat::win::mousebutton::middle ? 1
                                                                        : 2,
                          e.x, e.y);
            break;
        case eventkind::mousemove:
            formmousemove(e.x, e.y);
            break;
        case eventkind::mouseleave:
            formmouseleave();
            break;
        case eventkind::mouseup:
            if (!busy) mousepos = {e.x, e.y};
            formmouseup();
            break;
        case eventkind::keydown:
            formkeydown(e.key, e.shift);
            break;
        case eventkind::keypress:
            formkeypress(e.ch);
            break;
        case eventkind::keyup:
            formkeyup(e.key, e.shift);
            break;
        case eventkind::wheel:
            shiftdown = (e.shift & plat::win::ssshift) != 0;
            altdown = (e.shift & plat::win::ssalt) != 0;
            ctrldown = (e.shift & plat::win::ssctrl) != 0;
            wmmousewheel(e.delta);
            break;
        case eventkind::dropfiles:
            lastmousepos = {e.x, e.y};
            wmdropfiles(e.files);
            break;
        // Nothing is destroyed here: quitprogram is called, and without a timer service the
        // request is ignored.
        case eventkind::close:
            // A framework window never closes alone: the whole program does.
            if (gettimers() != nullptr) quitprogram();
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
}

// The tree isn't placed here; the repaint finds that the root's size differs from the window's and
// lays it out then.
void tvirtualform::formresize() {
    updateshape();
    requestrepaint();
}

void tvirtualform::noteactivity() {
    if (tmt* timers = gettimers()) timers->markactive(activitystamp);
}

// The form's regular work: pending input, the hint, upkeep by interval, owed repaints and last the
// choice of the next interval. Steps that did something set activity, which is marked before
// idleinterval is asked, so its answer takes this tick into account.
void tvirtualform::tick(tobjectex*) {
    if (dying) return;
    try {
        const int64_t now = tickms();
        bool activity = false;
        if (isautorepeat()) {
            if (!focused->dying) focused->autorepeat();
            activity = true;
        }
        if (releasepending) {
            endmouseinput();
            activity = true;
        }
        // The hint shows after the mouse rested 500 ms and hides after its time.
        if (!hint.empty() && !buttondown) {
            // With a hinthidepause of 4000 the hint is wanted from 500 up to 4500 ms of rest;
            // showhint is called when that changes, not at each tick.
            const int64_t rest = now - lastmovetime;
            const bool wanted = rest >= 500 * ms && rest < (500 + hinthidepause) * ms;
            if (wanted != (hintshown != 0)) {
                showhint(wanted);
                activity = true;
            }
        }
        if (now - last250 >= 250 * ms) {
            last250 = now;
            keepworkarea();
        }
        if (now - last1000 >= 1000 * ms) {
            last1000 = now;
            updatepaintallowed();
        }
        // Paints skipped while the window was off screen: one whole repaint once it shows, unless
        // a paint of the whole window came first (the exposure when it is mapped).
        if (repaintwhenshown && !(window_ && window_->minimized())) {
            repaintwhenshown = 0;
            updatepaintallowed();
            requestrepaint();
        }
        // While a paint is running the flag stays set for a later tick. Otherwise it is cleared
        // before painting, so that what repaintwindow finds set after its first run is a new
        // request.
        if (repaintpending && paintallowed) {
            activity = true;
            if (!ispainting()) {
                repaintpending = 0;
                repaintwindow();
            }
        }
        if (now - last500 >= 500 * ms) {
            last500 = now;
            const plat::rect b = bounds();
            int l = b.left, t = b.top, w = b.width(), h = b.height();
            if (keepinside && isvisible() && fitbounds(l, t, w, h)) setbounds(plat::rect{l, t, l + w, t + h});
            bringmodalforward();
        }
        tmt* timers = gettimers();
        if (activity && timers != nullptr) timers->markactive(activitystamp);
        if (timers != nullptr) {
            const int64_t wanted = timers->idleinterval(activitystamp, 30 * ms);
            if (wanted != tickinterval) {
                tickinterval = wanted;
                timers->setinterval(ticktimer, wanted);
            }
        }
        callnotify(this, ontickevent);
    } catch (...) {
        swallowed();
    }
}

// Records the wish and paints nothing. The timer is adjusted right away, because an idle form may
// be ticking slowly and the repaint waits for a tick. With paintnow cleared, paintcontrol drops
// deferred requests until then.
void tvirtualform::requestrepaint() {
    noteactivity();
    if (tmt* timers = gettimers()) {
        const int64_t wanted = timers->idleinterval(activitystamp, 30 * ms);
        if (wanted != tickinterval) {
            tickinterval = wanted;
            timers->setinterval(ticktimer, wanted);
        }
    }
    repaintpending = 1;
    paintnow = 0;
}

void tvirtualform::keepworkarea() {
    if (ownstate != statefull) return;
    const plat::rect area = plat::win::workarea();
    if (bounds() != area) setbounds(area);
}

void tvirtualform::updatepaintallowed() {
    paintallowed = !(window_ && window_->minimized());
}

// More than a test: on a minimized window it forbids painting and notes a debt, which tick settles
// with a whole repaint once the window is back.
bool tvirtualform::hiddenfrompaint() {
    if (!window_ || !window_->minimized()) return false;
    paintallowed = 0;
    repaintwhenshown = 1;
    return true;
}

// Has to run while the controls still exist, since it reads them through the pointers it may
// clear.
void tvirtualform::checkfocus() {
    if (focused != nullptr && !focused->canfocus()) focused = nullptr;
    if (hover != nullptr && !hover->canhover()) hover = nullptr;
    if (hintcontrol != nullptr && (hintcontrol->dying || !hintcontrol->visible)) hintcontrol = nullptr;
}

// The order matters: layout comes first, layoutcontrol then works out the form rectangles, and
// painting goes by those. The placing is forced and so works on a hidden form, where the paint
// request does nothing.
void tvirtualform::arrange() {
    if (dying || rootpage == nullptr) return;
    rootpage->layout();
    layoutcontrol(rootpage, true, false, true);
    paintpage(rootpage, true);
}

void tvirtualform::updateshape() {
    applyshape(true);
}

// A cornerstyle of 1 means round, 0 follows roundedcorners, and other values give square corners.
void tvirtualform::applyshape(bool redraw) {
    if (!window_) return;
    const bool rounded =
        rootpage != nullptr ? (rootpage->cornerstyle == 1 || (rootpage->cornerstyle == 0 && roundedcorners))
                            : roundedcorners;
    setroundshape(this, rounded, redraw);
}

void tvirtualform::reload() {
    if (dying || rootpage == nullptr) return;
    updateshape();
    rootpage->setboundsex(0, 0, clientwidth(), clientheight(), true);
    layoutcontrol(rootpage, false, true, false);
}

void tvirtualform::iconchanged() {
    try {
        if (window_ && !popupwindow) window_->seticon(applicationicon.picture());
        if (header != nullptr && header->head != nullptr) header->head->invalidate();
    } catch (...) {
        swallowed();
    }
}

// caption_ is stored before windowtitle reads it. An empty caption puts the program's title on the
// window, while the header is given the empty text.
void tvirtualform::setcaption(const std::string& text) {
    if (text == caption_) return;
    caption_ = text;
    if (header != nullptr && header->head != nullptr) header->head->setcaption(text);
    if (window_) window_->settitle(windowtitle());
}

std::string tvirtualform::windowtitle() const {
    return caption_.empty() ? apptitle : caption_;
}

// Stricter than fitbounds, which is content with a margin: here the whole form is brought in where
// it fits.
void tvirtualform::bringinside() {
    if (dying || windowstate() != statenormal) return;
    try {
        const plat::rect area = plat::win::workarea(), b = bounds();
        // Too large a form keeps its top left corner on the screen.
        const int l = std::max(std::min(b.left, area.right - b.width()), area.left);
        // In an area from 0 to 1040, a form 300 high at 900 moves to 740. One 1200 high would come
        // to -160, and the max puts it at 0.
        const int t = std::max(std::min(b.top, area.bottom - b.height()), area.top);
        if (l != b.left || t != b.top) setbounds({l, t, l + b.width(), t + b.height()});
    } catch (...) {
        swallowed();
    }
}

void tvirtualform::center() {
    if (windowstate() != statenormal) return;
    centerwindow(placeable(), width(), height(), false);
}

void tvirtualform::setsizecentered(int w, int h) {
    if (windowstate() != statenormal || (w == width() && h == height())) return;
    centerwindow(placeable(), w, h, false);
}

void tvirtualform::grow(int dw, int dh) {
    if (windowstate() != statenormal) return;
    const plat::rect b = bounds();
    setbounds(plat::rect{b.left, b.top, b.right + dw, b.bottom + dh});
}

// ownstate takes on just normal or full here. Minimizing leaves it alone, so windowstate can tell
// from it what a minimized form returns to.
void tvirtualform::setwindowstate(uint8_t state) {
    if (dying || state == ownstate) return;
    try {
        const uint8_t old = ownstate;
        if (state == statefull) {
            if (old == statenormal) normalbounds = bounds();
            // Set before setbounds, because fitbounds measures a full form against the whole
            // screen instead of the work area.
            ownstate = state;
            setbounds(plat::win::workarea());
        } else if (state == stateminimized) {
            if (window_) window_->minimize();
        } else {
            ownstate = statenormal;
            if (window_ && window_->minimized()) window_->restore();
            updatepaintallowed();
            setbounds(normalbounds);
        }
    } catch (...) {
        swallowed();
    }
}

uint8_t tvirtualform::windowstate() const {
    if (window_ && window_->minimized()) return stateminimized;
    return ownstate;
}

// Calls don't nest: one false ends the suspension however often true was passed. Ending it lays
// out the tree; false without a suspension changes nothing.
void tvirtualform::suspendpaint(bool flag) {
    const bool was = paintsuspended;
    paintsuspended = flag;
    if (was && !flag && rootpage != nullptr) rootpage->layout();
}

void tvirtualform::setcursorkind(uint8_t kind) {
    if (kind == cursorkind_) return;
    cursorkind_ = kind;
    if (!window_) return;
    applycursor(*window_, cursorid(kind));
}

std::string tvirtualform::helptext() const {
    return header != nullptr && header->helpstrip != nullptr ? header->helpstrip->currenthelp() : std::string();
}

void tvirtualform::sethelptext(const std::string& text) {
    if (header != nullptr && header->helpstrip != nullptr) header->helpstrip->sethelp(text);
}

// Without a window the parent is just stored, and createhandle later takes its handle as the
// owner.
void tvirtualform::SetParent(tvirtualform* newparent) {
    if (newparent == this || dying || newparent == parent_) return;
    parent_ = newparent;
    if (window_) window_->setparent(newparent != nullptr ? newparent->handle() : nullptr);
}

tvirtualform* firstmainform() {
    return mainone;
}

// Leaves the place free, so the next form constructed without an owner takes it.
void notmainform(tvirtualform* form) {
    if (form != nullptr && mainone == form) mainone = nullptr;
}

// The pointer is emptied before the freeing, so code that runs meanwhile no longer finds the form
// through mainpages.
void freemainpages() {
    tvirtualform* form = mainpages;
    mainpages = nullptr;
    tvirtualform::freeform(form);
}

// Takes the place of an earlier form without freeing it.
void ownform(tvirtualform* form) {
    ownedform = form;
}

void freeownedform() {
    tvirtualform* form = ownedform;
    ownedform = nullptr;
    if (form != nullptr) tvirtualform::freeform(form);
}

} // namespace tolvex
