// The network unit's start and end: its column captions for the network logs and tables and
// its line of the component list.
#pragma once

#include <array>
#include <string>

namespace tolvex {

// "Date", "Default", "Type", "Sent", "Recv", "Idle", "Resource", "Url", "Des", "State",
// "Banned", "Allowed", "Url/min", "Url/hr", "Url/day" (empty outside the unit's life).
extern std::array<std::string, 15> networkcolumns;

void networkunitinit();
void networkunitfin();

} // namespace tolvex
