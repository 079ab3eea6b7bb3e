// The clock application's start-up, its settings announcement, and the clock unit's start and
// end.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class ttolvexface;
class tvirtualform;
class tvirtualmusicplayer;

// Runs once after the framework has started: the switch dispatcher first; when it built no
// program of its own, the clock: the dial window (the application's main form), the settings
// window with its page set and tabs, the clock data, and the sized and shown settings window.
// Any failure shows "Out of memory" and stops the program.
void clockstartup();
// Alarm n's music player (1 to 4) on slot 539 + n, the next tab of the form's page set,
// captioned "&Alarm n"; it starts with play off whatever its slot holds.
tvirtualmusicplayer* addalarmplayer(tvirtualform* form, int n);
// The dial window the start-up made; none before it, after it was freed, or when a switch ran
// instead.
ttolvexface* clockdial();

// What the program's own tests read of the dial, kept past its end: whether one was made, how
// often it painted, the platform tick of its first paint and the process's CPU time then.
struct tdialrecord {
    bool made = false;
    int64_t paints = 0;
    uint32_t firstpainttick = 0;
    int64_t firstpaintcpu = -1; // microseconds
    // After the start-up: the main window's tab captions and their pages' settings slots, each
    // joined by "|", the face slot, and the front form as "WxH+left+top".
    std::string tabs, tabslots, window;
    int32_t face = -1;
};
extern tdialrecord dialrecord;
// Records what the start-up made, for the program's own tests.
void recordstartup();
// The dial's paint calls this after each paint.
void notedialpaint();
// Announces changed settings to the settings store's listeners; failures are swallowed.
void clocksettingsapplied();

// Starts the framework and adds the clock's line to the component list.
void clockunitinit();
void clockunitfinal();

} // namespace tolvex
