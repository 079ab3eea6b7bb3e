// The proxy settings dialog of the network tools, opened at a control. The network tools'
// settings pages are not built yet: opening it does nothing.
#pragma once

namespace tolvex {

class tvirtualcontrol;

void showproxysettings(tvirtualcontrol* anchor);

} // namespace tolvex
