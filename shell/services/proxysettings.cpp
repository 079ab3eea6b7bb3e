#include "shell/services/proxysettings.h"

namespace tolvex {

void showproxysettings(tvirtualcontrol*) {}

} // namespace tolvex
