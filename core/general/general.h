// The general helper service: the process-wide object behind the general routines. Its own
// state is the progress stamp that paces progress reports, and the list of general error
// texts that the error-text lookup builds on first use.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <functional>

namespace tolvex {

class tgeneral : public trootobject {
public:
    ~tgeneral() override;
    void create() override;

    int64_t progressstamp = 0;       // tick clock, fixed-point milliseconds
    tobjectex* errortexts = nullptr; // owned; made by the error-text lookup
};

tgeneral* getgeneral();

// True when at least 100 ms have passed since the process-wide progress stamp; renews it then.
bool elapsed100ms();
// Lets window messages run, sleeping 1 ms in turn, until ms milliseconds have passed.
void pumpwait(int ms);
// Series of beeps (5..500 per series) with a pause (5..2000 ms) between series. The whole
// series goes to the beep handler at once, clamped, and nothing waits for it to sound.
void beeprepeat(int series, int pausems, int beeps);
// Who sounds the series: the sound layer sets it (tests record). An empty handler restores
// the default, the display bell rung once.
void setbeephandler(std::function<void(int series, int pausems, int beeps)> handler);

} // namespace tolvex
