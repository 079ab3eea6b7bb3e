// The factory rows of the clock's controls: the realtime help strip, the set-time button and
// the alarm.
#pragma once

#include "toolkit/factory/controlfactory.h"

#include <vector>

namespace tolvex {

const std::vector<tfactoryrow>& clockcontrolrows();

} // namespace tolvex
