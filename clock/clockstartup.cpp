#include "clock/clockstartup.h"

#include "shell/runswitch.h"

namespace tolvex {

void clockstartup() {
    runswitch();
}

} // namespace tolvex
