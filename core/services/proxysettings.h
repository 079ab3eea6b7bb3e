// The proxy settings dialog of the LAN tools service, opened at a control.
#pragma once

namespace tolvex {

class tvirtualcontrol;

void showproxysettings(tvirtualcontrol* anchor);

} // namespace tolvex
