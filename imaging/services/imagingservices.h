// The image services; bare until the imaging subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tfilters : public trootobject {};

class tccs : public trootobject {};

} // namespace tolvex
