// The clock application's start-up: runs the switch in force (the dial comes later).
#pragma once

namespace tolvex {

void clockstartup();

} // namespace tolvex
