// The factory rows of the built-in tools' controls.
#pragma once

#include "toolkit/factory/controlfactory.h"

#include <vector>

namespace tolvex {

const std::vector<tfactoryrow>& toolcontrolrows();

} // namespace tolvex
