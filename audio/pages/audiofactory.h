// The factory rows of the audio pages' controls.
#pragma once

#include "toolkit/factory/controlfactory.h"

#include <vector>

namespace tolvex {

const std::vector<tfactoryrow>& audiocontrolrows();

} // namespace tolvex
