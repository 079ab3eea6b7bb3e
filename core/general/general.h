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
// Series of system beeps (5..500 per series) with a pause (5..2000 ms) between series.
void beeprepeat(int series, int pausems, int beeps);
// The system beep; the sound layer sets it (tests count). Without one nothing sounds.
void setbeephandler(std::function<void()> handler);

} // namespace tolvex
