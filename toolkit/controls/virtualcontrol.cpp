/*
 * Carries a control through its life in the window's tree: creation, moving between parents, focus
 * and hover tests, timers, clicks, default painting and teardown. Setters typically ignore an
 * unchanged value, store a new one and then ask the form for a repaint or a new layout, and
 * canpaint decides whether a repaint request goes through. Input arrives in handleinput, which
 * turns a left release into click, and click may go on to doubleclick. Teardown sets dying first,
 * and the timer and settings callbacks test that flag before they act. The form is reached through
 * a bare pointer, so it must outlive its controls.
 */
#include "toolkit/controls/virtualcontrol.h"

#include <cmath>

#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/pixels/bitmaps.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

// One counter numbers both the controls and the messages about a missing form, so each such
// message uses up an id.
int32_t tvirtualcontrol::nextid_ = 1;

namespace {

// The storage holds the control as a bare pointer, so teardown has to remove this listener before
// the control's memory goes.
void onsettings(void* data, tobjectex*) {
    auto* control = static_cast<tvirtualcontrol*>(data);
    tvirtualstorage* storage = getstorage();
    if (storage != nullptr && !control->dying) control->settingsnotify(storage->phase());
}

void oncountdowntimer(void* data, tobjectex*) {
    auto* control = static_cast<tvirtualcontrol*>(data);
    if (!control->dying) control->countdownstep();
}

void ontimer(void* data, tobjectex*) {
    auto* control = static_cast<tvirtualcontrol*>(data);
    if (!control->dying) control->tick();
}

} // namespace

bool tvirtualcontrol::checkform(tvirtualform* form) {
    if (form != nullptr) return true;
    showinfoguarded("Error: unspecified gui\r\nID: " + std::to_string(nextid_++));
    return false;
}

// The caller's variable is cleared first, so code that runs during the teardown finds null there
// and not a half-freed control. Teardown runs before delete, while the derived parts still exist;
// the destructor's own call to it then returns at once because dying is set.
void tvirtualcontrol::freecontrol(tvirtualcontrol*& control) {
    if (control == nullptr) return;
    tvirtualcontrol* c = control;
    control = nullptr;
    try {
        c->teardown();
        delete c;
    } catch (...) {
        swallowed();
    }
}

tvirtualcontrol::tvirtualcontrol(tvirtualform* owner) : colors(&standardcolors), form(owner) {
    try {
        if (form != nullptr) rootpage = form->rootpage;
        countobjectkind(okvirtualcontrol, countup);
        id = nextid_++;
        ++frameworkcounters.controlscreated;
        ++frameworkcounters.controlsinuse;
        lastclicktime = tickms();
        children = std::make_unique<tvirtualcontrollist>();
        // The index is kept for teardown; it stays at -1 when there is no storage to listen to.
        if (tvirtualstorage* storage = getstorage()) listenerindex = storage->addlistener({&onsettings, this});
    } catch (...) {
        swallowed();
    }
}

// Calls teardown again for a control deleted without freecontrol. The children go after it, when
// this control has already left its parent and the form's focus and hover.
tvirtualcontrol::~tvirtualcontrol() {
    try {
        teardown();
        freechildren();
        children.reset();
        ++frameworkcounters.controlsdestroyed;
        if (frameworkcounters.controlsinuse > 0) --frameworkcounters.controlsinuse;
        countobjectkind(okvirtualcontrol, countdown);
    } catch (...) {
        swallowed();
    }
}

// May be called more than once: dying is set before anything else, so a second call returns at
// once and callbacks that arrive during the steps below do nothing.
void tvirtualcontrol::teardown() {
    if (dying) return;
    dying = 1;
    try {
        if (listenerindex >= 0)
            if (tvirtualstorage* storage = getstorage()) storage->removelistener(listenerindex);
        detached = 1;
        visible = 0;
        if (parent != nullptr && parent->children) parent->children->remove(this);
        parent = nullptr;
        // The form may still name this control in these fields. They are cleared here, before the
        // focus check, so that they don't point at freed memory later.
        if (form != nullptr) {
            if (form->focused == this) form->focused = nullptr;
            if (form->hover == this) form->hover = nullptr;
            if (form->hintcontrol == this) form->hintcontrol = nullptr;
            if (form->titlecontrol == this) form->titlecontrol = nullptr;
            if (form->pageset == this) form->pageset = nullptr;
            form->forgetdirty(this);
            form->checkfocus();
        }
        if (ticktimer != 0 || countdowntimer != 0) {
            if (tmt* timers = gettimers()) {
                timers->removetimer(ticktimer);
                timers->removetimer(countdowntimer);
            }
        }
    } catch (...) {
        swallowed();
    }
}

// Frees the direct children, each of which frees its own in its destructor. The list stays locked
// during the loop and is emptied in one go at the end.
void tvirtualcontrol::freechildren() {
    if (!children || children->count() == 0) return;
    try {
        children->lock();
        // The root page frees the form's header last, after every other child.
        tvirtualcontrol* header = nullptr;
        if (form != nullptr && static_cast<tvirtualcontrol*>(form->rootpage) == this) header = form->header;
        for (int i = children->count() - 1; i >= 0; --i) {
            tvirtualcontrol* child = children->item(i);
            if (child == header) continue;
            // Without a parent, the child's teardown doesn't try to take itself out of this list,
            // so the loop's indexes stay valid.
            child->parent = nullptr;
            freecontrol(child);
        }
        if (header != nullptr) {
            header->parent = nullptr;
            form->header = nullptr;
            freecontrol(header);
        }
        children->clear();
        children->unlock();
    } catch (...) {
        swallowed();
        children->clear();
        children->unlock();
    }
}

// Moves the control with its whole subtree; null takes it out of the tree. Naming the present
// parent again does nothing, so it can't be used to change the order among the siblings.
void tvirtualcontrol::setparent(tvirtualcontrol* newparent) {
    if (newparent == this || newparent == parent || dying) return;
    try {
        // Never below one of its own descendants: that would make a cycle.
        for (const tvirtualcontrol* p = newparent; p != nullptr; p = p->parent)
            if (p == this) return;
        tvirtualcontrol* old = parent;
        // A locked list is being walked and may refuse the removal; the control then stays where
        // it is. If the list is not locked, a failed removal doesn't stop the move.
        if (old != nullptr && !old->children->remove(this) && old->children->locked()) return;
        parent = nullptr;
        if (newparent != nullptr) {
            if (newparent->children->add(this, true) < 0) return;
            parent = newparent;
        }
        // Run for the old parent to close the gap and for the new one to make room. The order
        // matters: lay out, let the form place the tree from the subject's rectangle, then paint
        // the new positions.
        auto relayoutof = [](tvirtualcontrol* subject) {
            if (subject == nullptr || subject->dying) return;
            subject->layout();
            if (subject->form != nullptr) {
                subject->form->placetree(subject, subject->formrect, true);
                subject->form->paintpage(subject, true);
            }
        };
        relayoutof(old);
        relayoutof(newparent);
    } catch (...) {
        swallowed();
    }
}

// Making it visible comes last because that sets off the form's focus check, and canfocus refuses
// a control that is still disabled or detached.
void tvirtualcontrol::embed(tvirtualcontrol* control) {
    if (control == nullptr || control == this) return;
    control->setparent(this);
    control->placement = placerow;
    control->enabled = 1;
    control->detached = 0;
    control->setvisible(true);
}

// Reaches the direct children only and starts no layout, so the caller has to ask for one.
void tvirtualcontrol::setchildrenplacement(uint8_t value) {
    for (int i = 0; i < children->count(); ++i)
        children->item(i)->placement = value;
}

// Writes the fields directly, unlike setvisible and setenabled, so no repaint or focus check
// follows.
void tvirtualcontrol::attach() {
    if (parent != nullptr) {
        layoutsuspended = parent->layoutsuspended;
        initialvisibility = parent->initialvisibility;
    }
    enabled = 1;
    detached = 0;
    if (!visibilityset) visible = initialvisibility;
}

void tvirtualcontrol::setvisible(bool flag) {
    // Noted even when the value doesn't change: setvisible(false) on a new, still hidden control
    // must be remembered, or attach would show it.
    visibilityset = 1;
    if ((visible != 0) == flag) return;
    visible = flag;
    if (form == nullptr) return;
    form->checkfocus();
    // The parent is painted, not the control, because a control that was just hidden can't paint
    // over its own old place.
    if (repaintparentonvisibility && parent != nullptr) form->paintpage(parent, true);
}

void tvirtualcontrol::setenabled(bool flag) {
    if ((enabled != 0) == flag) return;
    enabled = flag;
    if (form == nullptr) return;
    form->checkfocus();
    form->paintpage(this, true);
}

// One disabled ancestor disables the whole subtree. The guard ends the walk after 1000 steps,
// should the parent chain ever form a loop.
bool tvirtualcontrol::isenabled() const {
    int guard = 0;
    for (const tvirtualcontrol* c = this; c != nullptr && guard < 1000; c = c->parent, ++guard)
        if (!c->enabled) return false;
    return true;
}

// The walk must end at the form's root page: a visible control in a subtree that is not hung into
// the window doesn't count as showing.
bool tvirtualcontrol::isshowing() const {
    if (form == nullptr || !form->isvisible()) return false;
    const tvirtualcontrol* top = this;
    int guard = 0;
    for (const tvirtualcontrol* c = this; c != nullptr && guard < 1000; c = c->parent, ++guard) {
        if (!c->visible) return false;
        top = c;
    }
    return top == static_cast<const tvirtualcontrol*>(form->rootpage);
}

// Looks at the control's own visible flag but at the enabled flags of all its ancestors; a hidden
// ancestor is not noticed here.
bool tvirtualcontrol::canfocus() const {
    return !dying && (interaction & interactfocus) && visible && !detached && isenabled();
}

// A control marked as part of its parent counts as focused when the parent is, through as many
// levels as are marked. ishot follows the same rule.
bool tvirtualcontrol::hasfocus() const {
    if (form == nullptr) return false;
    if (canfocus() && form->focused == this) return true;
    return partofparent && parent != nullptr && parent->hasfocus();
}

bool tvirtualcontrol::canhover() const {
    return !dying && (interaction & interacthover) && visible && !detached && isenabled();
}

bool tvirtualcontrol::ishot() const {
    if (form == nullptr) return false;
    if (canhover() && form->hover == this) return true;
    return partofparent && parent != nullptr && parent->ishot();
}

// With pressedanywhere set, the control stays pressed while the mouse is dragged off it. Without
// it the mouse must be inside, even for a press by key.
bool tvirtualcontrol::ispressed() const {
    if (form == nullptr || !(form->buttondown || form->keydown) || !hasfocus()) return false;
    return pressedanywhere || ismouseinside();
}

void tvirtualcontrol::setinteraction(uint8_t flags) {
    if (interaction == flags) return;
    interaction = flags;
    invalidate();
}

void tvirtualcontrol::setstandardcolors(bool standard) {
    colorset* wanted = standard ? &standardcolors : &titlecolors;
    if (colors == wanted) return;
    colors = wanted;
    invalidate();
}

bool tvirtualcontrol::isstandardcolors() const {
    return colors != &titlecolors;
}

bool tvirtualcontrol::iscurved() const {
    return cornerstyle == 1 || (cornerstyle == 0 && roundedcorners);
}

// Counts from the client area, inside the border: mouse at 50, left edge at 20 and border 1 give
// 29. The result is negative or beyond the width when the mouse is outside. The other three work
// alike.
int tvirtualcontrol::mousex() const {
    return form != nullptr ? form->mousepos.x - formrect.left - border : 0;
}

int tvirtualcontrol::mousey() const {
    return form != nullptr ? form->mousepos.y - formrect.top - border : 0;
}

int tvirtualcontrol::pressx() const {
    return form != nullptr ? form->presspos.x - formrect.left - border : 0;
}

int tvirtualcontrol::pressy() const {
    return form != nullptr ? form->presspos.y - formrect.top - border : 0;
}

// Gives the outer edge with the border included, unlike mousex, which starts inside it.
int tvirtualcontrol::screenleft() const {
    return form != nullptr ? form->bounds().left + formrect.left : 0;
}

int tvirtualcontrol::screentop() const {
    return form != nullptr ? form->bounds().top + formrect.top : 0;
}

bool tvirtualcontrol::ismouseinside() const {
    if (form == nullptr || !visible) return false;
    const plat::rect r = clientrectonform();
    return form->mousepos.x >= r.left && form->mousepos.x < r.right && form->mousepos.y >= r.top &&
           form->mousepos.y < r.bottom;
}

// The maximum keeps the rectangle from turning inside out when the borders need more than the
// size: left 10, right 11 and border 1 give 11 to 11, which is empty.
plat::rect tvirtualcontrol::clientrectonform() const {
    return {formrect.left + border, formrect.top + border, std::max(formrect.right - border, formrect.left + border),
            std::max(formrect.bottom - border, formrect.top + border)};
}

void tvirtualcontrol::setprogress(long double value) {
    // Has to come before the clamp, which lets a NaN through; a stored NaN never equals itself, so
    // later calls would repaint without end of need.
    if (std::isnan(value)) value = 0;
    value = std::clamp<long double>(value, 0, 100);
    if (value == progress) return;
    progress = value;
    invalidate();
}

void tvirtualcontrol::setcaption(const std::string& text) {
    // Compares with the stored text, not with the virtual caption(), which a derived control may
    // answer differently.
    if (text == caption_) return;
    caption_ = text;
    acceleratorletter = tmenus::accelerator(text);
    if (captionchangeeffect == 0)
        invalidate();
    else if (captionchangeeffect == 1)
        relayout(true);
}

// The interval is in milliseconds and the timer service counts ten-thousandths of one, so 250
// becomes 2,500,000. Zero or less stops the timer, and a dying control can't start one.
void tvirtualcontrol::settimer(int64_t interval) {
    if (programstate >= 2) return;
    tmt* timers = gettimers();
    if (timers == nullptr) return;
    if (interval <= 0 || dying) {
        timers->removetimer(ticktimer);
        return;
    }
    if (ticktimer != 0)
        timers->setinterval(ticktimer, interval * 10000);
    else
        ticktimer = timers->addtimer(true, {&ontimer, this}, interval * 10000);
}

int64_t tvirtualcontrol::tickinterval() const {
    tmt* timers = gettimers();
    if (timers == nullptr || ticktimer == 0) return 0;
    // Adding half a millisecond rounds to the nearest: 156,250 units, or 15.625 ms, give 16.
    return (timers->getinterval(ticktimer) + 5000) / 10000;
}

// Starts, changes or ends the countdown, depending on the value and on whether the timer runs.
// Started with 3, it steps to 2 and 1 each second; at 0 the timer goes, the caption loses its
// number and the control is clicked. Zero without a running countdown does nothing, and neither
// does a negative value.
void tvirtualcontrol::setcountdown(int seconds) {
    try {
        if (seconds > 0 && countdowntimer == 0) {
            if (programstate > 1) return;
            tmt* timers = gettimers();
            if (timers == nullptr) return;
            // Both are set before the layout, which can then reserve room for the widest caption.
            countdown = countdownfirst = seconds;
            relayout(true);
            countdowntimer = timers->addtimer(true, {&oncountdowntimer, this}, 1000 * 10000);
            callnotify(this, oncountdown);
        } else if (seconds > 0) {
            countdown = seconds;
            relayout(true);
            callnotify(this, oncountdown);
        } else if (seconds == 0 && countdowntimer != 0) {
            if (tmt* timers = gettimers()) timers->removetimer(countdowntimer);
            // Cleared before the handlers and the click run, so that either may start a new
            // countdown; a start is recognised by this id being 0.
            countdowntimer = 0;
            countdown = countdownfirst = 0;
            relayout(true);
            callnotify(this, oncountdown);
            click();
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualcontrol::countdownstep() {
    setcountdown(countdown - 1);
}

// Looks at where the release falls, not at where the press began, and tests the visible rectangle
// instead of the control's full one.
bool tvirtualcontrol::isclicked() const {
    if (form == nullptr || !form->ismouseinput() || form->phase != phaserelease || form->currentkey != 0) return false;
    const plat::rect& r = visiblerect;
    return form->mousepos.x >= r.left && form->mousepos.x < r.right && form->mousepos.y >= r.top &&
           form->mousepos.y < r.bottom;
}

void tvirtualcontrol::handleinput() {
    if (form == nullptr || dying) return;
    if (isclicked()) click();
    // The click handler may have torn the control down, and then neither the repaint nor the
    // remaining handlers may run.
    if (dying) return;
    if (repaintonpress && form->ismouseinput() && ((interaction & interactfocus) || partofparent) &&
        (form->phase == phasepress || form->phase == phaserelease))
        invalidate();
    if (form->ismouseinput() && form->phase == phaserelease && form->currentkey == 2) callnotify(this, oncontext);
    callnotify(this, oninput);
}

void tvirtualcontrol::mousewheel() {
    callnotify(this, onwheel);
}

void tvirtualcontrol::autorepeat() {
    callnotify(this, onautorepeat);
}

void tvirtualcontrol::doubleclick() {
    if (!isenabled() || form == nullptr) return;
    if (!hasfocus()) form->setfocuscontrol(this);
    callnotify(this, ondoubleclick);
}

void tvirtualcontrol::forgetclick() {
    // Puts the last click 9999 ms into the past, far outside the 500 ms that click allows for a
    // double click.
    lastclicktime = tickms() - 9999LL * 10000;
}

int tvirtualcontrol::printcount() {
    return printable ? std::max(printpagecount(), 0) : 0;
}

int tvirtualcontrol::printposition() {
    return printable ? std::max(printcurrentpage(), 0) : 0;
}

bool tvirtualcontrol::printto(plat::bitmap* bitmap, int32_t pagewidth, int32_t& page, int32_t pageheight) {
    if (!printable || !ensure24bit(bitmap)) return false;
    try {
        return printpage(bitmap, pagewidth, page, pageheight);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Ends the text with a line break unless it has one, so texts of several controls can be joined;
// an empty caption gives a bare line break.
std::string tvirtualcontrol::contenttext() const {
    const std::string text = caption();
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) return text;
    return text + "\r\n";
}

// Locks nest: after two beginupdate calls only the second endupdate repaints. A surplus call is
// ignored, so the count can't fall below zero.
void tvirtualcontrol::unlockupdate(bool repaintafter) {
    if (updatelockcount <= 0) return;
    --updatelockcount;
    if (updatelockcount == 0 && repaintafter) invalidate();
}

// The order is focus, modal result, click handler, double click. The handler therefore runs with
// the control focused and can still change a result that was only stored in the form.
void tvirtualcontrol::click() {
    if (!isenabled() || form == nullptr) return;
    if (!hasfocus()) form->setfocuscontrol(this);
    if (modalresult != 0 && (form->standardrun || form->ownloop))
        form->endmodal(modalresult);
    else if (modalresult != 0)
        form->modalresult = modalresult;
    callnotify(this, onclick);
    if (dying) return;
    const int64_t now = tickms();
    const int x = form->mousepos.x, y = form->mousepos.y;
    // Two clicks 300 ms and 3 pixels apart make a double click, as 3,000,000 is below 5,000,000
    // units. The ordinary click handler has already run for both. The time is then set anew, so a
    // quick third click can count as another double click.
    if (now - lastclicktime < 500LL * 10000 && std::abs(x - clickx) <= 5 && std::abs(y - clicky) <= 5) doubleclick();
    lastclicktime = now;
    clickx = x;
    clicky = y;
}

std::string tvirtualcontrol::printcaption() const {
    return captiontext("print...");
}

bool tvirtualcontrol::dropfile(tvirtualform*, const std::string&, int, int, const std::string&) {
    return false;
}

// Fills the whole outer rectangle and not just a frame, so the client area must be painted after
// it. A handler replaces this default completely.
void tvirtualcontrol::paintborder(plat::canvas& canvas) {
    if (onpaintborder) {
        onpaintborder(this, canvas);
        return;
    }
    canvas.brush.color = canvas.pen.color;
    canvas.brush.style = plat::brushstyle::solid;
    canvas.fillrect(outerrect());
}

void tvirtualcontrol::paint(plat::canvas& canvas) {
    if (onpaint) {
        onpaint(this, canvas);
        return;
    }
    paintplain(canvas, 2);
}

// Fills with the brush as the caller left it, so its colour must be chosen beforehand. The caption
// comes last, to lie on top of the progress bar.
void tvirtualcontrol::paintplain(plat::canvas& canvas, int indent) {
    canvas.fillrect(clientrect());
    if (progress > 0) drawprogress(canvas);
    // A clear brush keeps the text from filling its background and covering the bar; solid is put
    // back for whatever is painted next.
    canvas.brush.style = plat::brushstyle::clear;
    paintcaptionrow(getdraws(), this, &canvas, indent, displaycaption());
    canvas.brush.style = plat::brushstyle::solid;
}

void tvirtualcontrol::drawprogress(plat::canvas& canvas) {
    plat::rect r = clientrect();
    // Fractions of a pixel are dropped: 37 percent of 150 pixels is 55.5 and gives a bar of 55.
    r.right = r.left + static_cast<int>(std::trunc(progress * 0.01L * clientwidth()));
    const plat::brush saved = canvas.brush;
    canvas.brush.color = colors->hover;
    canvas.brush.style = plat::brushstyle::solid;
    canvas.fillrect(r);
    canvas.brush = saved;
}

// The order of the tests decides: disabled wins over passive, and passive keeps the glyph from
// lighting up under the mouse or with the focus.
tvirtualcontrol::glyphlook tvirtualcontrol::glyphfilter() const {
    if (!isenabled()) return glyphlook::grey;
    if (passive) return glyphlook::none;
    if (ishot() || hasfocus()) return glyphlook::lighter;
    return glyphlook::none;
}

std::string tvirtualcontrol::displaycaption() const {
    if (countdown > 0) return caption() + " [" + std::to_string(countdown) + "]";
    return caption();
}

std::string tvirtualcontrol::widestcaption() const {
    // Started at 10, the caption is measured with [10] even while it shows [9], so the width
    // doesn't jump. The maximum covers a running countdown that was set above its first count.
    if (countdown > 0) return caption() + " [" + std::to_string(std::max(countdown, countdownfirst)) + "]";
    return caption();
}

void tvirtualcontrol::repaint(bool deferred) {
    if (canpaint()) form->paintcontrol(this, true, deferred);
}

void tvirtualcontrol::paintimmediately() {
    if (canpaint()) form->paintimmediately(this, true);
}

bool tvirtualcontrol::isupdating() const {
    int guard = 0;
    for (const tvirtualcontrol* c = this; c != nullptr && guard < 1000; c = c->parent, ++guard)
        if (c->updatelockcount > 0) return true;
    return false;
}

// A repaint refused here is dropped, not kept for later, so whoever ends the hindrance has to ask
// again, as endupdate does. Painting also waits while the settings storage is in a phase other
// than 0.
bool tvirtualcontrol::canpaint() const {
    if (dying || form == nullptr || form->paintsuspended || layoutsuspended) return false;
    if (tvirtualstorage* storage = getstorage(); storage != nullptr && storage->phase() != 0) return false;
    return !isupdating() && isshowing();
}

// The flag is written into each descendant because canpaint looks only at the control's own.
// Clearing it starts no layout or repaint.
void freezetree(tvirtualcontrol* control, bool flag) {
    if (control == nullptr) return;
    control->layoutsuspended = flag;
    for (int i = 0; i < control->children->count(); ++i)
        freezetree(control->children->item(i), flag);
}

// Changes only the initial visibility, which takes effect when attach runs; controls already shown
// or hidden stay as they are.
void setshowntree(tvirtualcontrol* control, bool flag) {
    if (control == nullptr) return;
    control->initialvisibility = flag;
    for (int i = 0; i < control->children->count(); ++i)
        setshowntree(control->children->item(i), flag);
}

// Stores the style without a repaint, so the caller has to ask for one to make it show.
void setcornerstyletree(tvirtualcontrol* control, uint8_t style) {
    if (control == nullptr) return;
    control->cornerstyle = style;
    for (int i = 0; i < control->children->count(); ++i)
        setcornerstyletree(control->children->item(i), style);
}

} // namespace tolvex
