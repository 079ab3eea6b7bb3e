// The factory rows of the servers' controls.
#pragma once

#include "toolkit/factory/controlfactory.h"

#include <vector>

namespace tolvex {

const std::vector<tfactoryrow>& netcontrolrows();

} // namespace tolvex
