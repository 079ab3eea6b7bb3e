// The animated program icon: animation data made once into 32 x 32 ICO frames, shown as the
// application icon while the program reports activity.
#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/stretch.h"
#include "imaging/pixels/virtualbitmapanimated.h"

#include <algorithm>

namespace tolvex {

namespace {

// Each frame is brought to this square size, either drawn directly or shrunk or grown through a
// scratch bitmap.
constexpr int iconside = 32;
constexpr int64_t oneanimation = 10000; // the live counts are fixed point
// The pace of the timer when there is nothing to step through: at construction, and after setdata
// leaves fewer than two frames.
constexpr int64_t restinterval = 500 * msfixed;
constexpr int64_t shortestinterval = 20 * msfixed;
constexpr int64_t activitytime = 2000 * msfixed;
constexpr int animationslot = 116;

// Never made here: an icon freed after the shutdown freed the service must not bring it back.
tmt* runningtimers() {
    return findservice<tmt>(timersslot);
}

// One frame of the animation as 32 x 32 ICO data; false when stretching or saving fails.
bool iconframe(tvirtualbitmapanimated& animation, int index, std::string& out) {
    // The cell is chosen by changing a copy of the record and applying it, so the draw calls below
    // must come after applyanimation or they would show the frame selected before.
    tanimationinformation record = animation.info();
    record.currentcell = index;
    animation.applyanimation(record, false);
    tbitmapenhanced icon;
    icon.setsize(iconside, iconside);
    resetaniminfo(icon.info);
    icon.info.format = "ICO";
    const int width = animation.cellwidth(), height = animation.cellheight();
    if (width == iconside && height == iconside) {
        animation.drawtobitmap(&icon, {0, 0, iconside, iconside}, nullptr, plat::clnone, plat::clnone);
    } else {
        // A frame of another size is first drawn at its own size, then stretched onto the icon in
        // one step.
        plat::bitmap scratch;
        scratch.setsize(width, height);
        animation.drawtobitmap(&scratch, {0, 0, width, height}, nullptr, plat::clnone, plat::clnone);
        int w = 0, h = 0;
        fitsize(iconside, iconside, width, height, w, h);
        // A very thin frame keeps one pixel on its short side.
        w = std::max(w, 1);
        h = std::max(h, 1);
        // Centres the scaled picture. With w = 32 and h = 8, left is 0 and top is 12, so the
        // picture fills rows 12 to 19 and the rows above and below keep what setsize left there.
        const int left = (iconside - w) / 2, top = (iconside - h) / 2;
        if (!stretchcopy({left, top, left + w, top + h}, &scratch, plat::clnone, &icon)) return false;
    }
    std::string error;
    return saveimage(&icon, out, error);
}

} // namespace

// Registers tick with the timer service under the resting interval. A missing service or a
// throwing call still leaves a usable object, only one that never ticks, and the destructor takes
// back the count in either case.
tvirtualiconanimated::tvirtualiconanimated(bool toapplication, uint8_t startmode)
    : applytoapplication(toapplication ? 1 : 0), mode(startmode), interval_(restinterval) {
    frameworkcounters.virtualanimations += oneanimation;
    try {
        if (tmt* timers = gettimers())
            timerslot = timers->addtimer(true, notifyof<&tvirtualiconanimated::tick>(this), interval_);
    } catch (...) {
        swallowed();
    }
}

// The timer calls tick on this object, so it must be removed before the object goes. A zero
// timerslot means there is nothing to remove.
tvirtualiconanimated::~tvirtualiconanimated() {
    frameworkcounters.virtualanimations -= oneanimation;
    try {
        if (tmt* timers = timerslot != 0 ? runningtimers() : nullptr) timers->removetimer(timerslot);
    } catch (...) {
        swallowed();
    }
}

// Converts every frame up front, so a tick has only a ready icon to load. While busy is raised,
// tick and applyframe return at once and never see the half-filled list. The source is stored
// before decoding, so it stays set when the data yields no frames.
void tvirtualiconanimated::setdata(const std::string& data) {
    ++busy;
    try {
        frames.clear();
        source = data;
        tvirtualbitmapanimated animation;
        // Each frame is selected by hand, so the picture must not rest on its first.
        animation.restonfirst = 0;
        animation.setanimating(false);
        std::string error;
        if (!data.empty() && animation.loadfromdata(data, error) && !animation.isempty()) {
            const int count = std::max(animation.frames(), 1);
            for (int i = 0; i < count; ++i) {
                std::string frame;
                // The first frame that fails ends the list, and those before it are kept: if index
                // 3 fails, frames 0 to 2 make up the animation.
                if (!iconframe(animation, i, frame)) break;
                frames.push_back(std::move(frame));
            }
        }
        // A delay of 100 gives 100 ms, while a delay of 0 or 10 is raised to 20 ms so that the
        // timer can't run flat out.
        interval_ = frames.size() < 2 ? restinterval
                                      : std::max<int64_t>(int64_t(animation.delay()) * msfixed, shortestinterval);
        if (tmt* timers = timerslot != 0 ? runningtimers() : nullptr) timers->setinterval(timerslot, interval_);
    } catch (...) {
        swallowed();
    }
    // -1 stands for rest. -2 is a value currentframe never takes, so the next tick that gets
    // through finds a difference and applies the new picture even at rest.
    currentframe = -1;
    lastappliedframe = -2;
    --busy;
}

// Moves the end of the animation later but never earlier. With the end at 3000, a call at 1500 for
// 500 gives 2000 and changes nothing.
void tvirtualiconanimated::keepanimating(int64_t duration) {
    if (duration <= 0) return;
    animateuntil = std::max(animateuntil, tickms() + duration);
}

// Chooses the frame for this moment and applies it only when it differs from the last one, so a
// resting icon costs no repeated icon changes.
void tvirtualiconanimated::tick(tobjectex*) {
    try {
        if (programstate != 0 || busy > 0) return;
        const int32_t count = static_cast<int32_t>(frames.size());
        if (mode == 0) {
            currentframe = -1;
        } else if (tickms() < animateuntil) {
            // With three frames the value runs -1, 0, 1, 2, 0. A single frame never leaves -1, as
            // there is nothing to step to.
            if (count >= 2) currentframe = currentframe + 1 >= count ? 0 : currentframe + 1;
        } else {
            currentframe = -1;
        }
        if (currentframe != lastappliedframe) {
            // Noted before the frame is applied, so a frame that fails to load is not tried again
            // on each tick while the value stays the same.
            lastappliedframe = currentframe;
            applyframe();
        }
    } catch (...) {
        swallowed();
    }
}

// Loads the chosen frame and hands it to the application. The applying flag turns away a call that
// arrives while another is still inside, and it is cleared after the catch so that an exception
// can't leave it set.
void tvirtualiconanimated::applyframe() {
    if (busy > 0 || frames.empty() || applying != 0) return;
    applying = 1;
    try {
        // Rest (-1) becomes frame 0, so the first frame doubles as the still icon. The upper bound
        // is valid only because an empty list has returned above.
        const int32_t index = std::clamp<int32_t>(currentframe, 0, static_cast<int32_t>(frames.size()) - 1);
        ticon icon;
        std::string error;
        if (icon.loadfromdata(frames[static_cast<size_t>(index)], error) && applytoapplication != 0)
            setapplicationicon(icon);
    } catch (...) {
        swallowed();
    }
    applying = 0;
}

// Copies the user's setting into the icon's mode, which the next tick reads. Without storage the
// mode is 0 and the icon rests.
void tpg::applyiconanimation() {
    try {
        if (!animatedicon || animatedicon->source.empty()) return;
        tvirtualstorage* storage = getstorage();
        animatedicon->mode = storage != nullptr && storage->getbool(animationslot) ? 1 : 0;
    } catch (...) {
        swallowed();
    }
}

// Each call renews the two seconds from now on; calls in quick succession do not add up.
void tpg::showactivity() {
    try {
        if (activeswitch == "/help" || !animatedicon) return;
        animatedicon->keepanimating(activitytime);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
