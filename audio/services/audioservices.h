// The audio services; bare until the audio subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tass : public trootobject {};

} // namespace tolvex
