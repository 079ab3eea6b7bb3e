// The countdown timer: a large display of the time left, a start/stop button, reset and buttons
// that add or take away a week down to a second. At zero it can shake the window, flash the
// display, ring its own music player and run a list of programs, documents and addresses.
#pragma once

#include "core/timers/tickclock.h"
#include "tools/pages/toolpage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tvirtualbutton;
class tvirtualmusicplayer;

class tcountdowntimer : public ttoolpage {
public:
    // The step buttons after reset: plus and minus of each step, in this order.
    enum : int { stepweek = 0, stepday, stephour, step15m, step5m, step1m, stepsecond, stepcount };

    tcountdowntimer(tvirtualform* owner, int slot);
    ~tcountdowntimer() override;
    static tcountdowntimer* create(tvirtualform* form, int slot);

    // Fields, in the designed order.
    int64_t remaining = 0;        // fixed-point ms, never below 0
    int64_t lastshown = -msfixed; // the value last painted
    int64_t lasttick = 0;         // tick-clock reading of the previous tick
    std::array<int64_t, stepcount> steps{};
    tvirtualbutton* startstop = nullptr;
    tvirtuallink* resetbutton = nullptr;
    std::array<tvirtuallink*, stepcount> plusbuttons{}, minusbuttons{};
    tvirtualcontrol* display = nullptr;
    bool inverse = false;
    bool shake = true, flash = true, sound = false, runlist = false;
    std::string runlisttext;
    tvirtualmusicplayer* alarmplayer = nullptr;

    bool running() const;
    bool ringing() const { return running() && remaining == 0; }
    void setrunning(bool on);
    void step(int index, bool plus);
    void reset();
    void tick() override;
    void settingsnotify(int phase) override;
    void onbutton(tobjectex* sender) override;
    void alarmactions();
    void runthelist();
    // The display's text for a time (fixed-point ms): "1dy 02h 05m 09s", "00s".
    static std::string displaytext(int64_t remaining);
    void paintdisplay(tvirtualcontrol* control, plat::canvas& canvas);

    // One line of the run list: the file, folder or address and its parameters ("[root]"
    // replaced); false for a line of blanks.
    static bool splitrunline(const std::string& line, const std::string& root, std::string& target,
                             std::string& parameters);
    // Parameters split at blanks, double quotes grouping.
    static std::vector<std::string> splitparameters(const std::string& parameters);

    // The reset question and the start of a program; tests answer and record them.
    std::function<bool(const std::string&)> askreset;
    std::function<bool(const std::string&, const std::vector<std::string>&)> starter;

private:
    bool inside_ = false; // the shake lets messages run, so the tick can be entered again
};

} // namespace tolvex
