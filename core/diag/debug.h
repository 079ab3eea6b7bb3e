// The diagnostics service; bare until the diagnostics unit fills it in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tdebug : public trootobject {};

} // namespace tolvex
