#include "core/services/proxysettings.h"

namespace tolvex {

void showproxysettings(tvirtualcontrol*) {}

} // namespace tolvex
