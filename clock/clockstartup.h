// The clock application's start-up: runs the switch in force (the dial comes later), and the
// clock unit's start and end.
#pragma once

namespace tolvex {

void clockstartup();

// Starts the framework and adds the clock's line to the component list.
void clockunitinit();
void clockunitfin();

} // namespace tolvex
