// The image services: the filter engine (bare until the filters exist) and tccs.
#pragma once

#include "core/services/rootobject.h"
#include "imaging/services/tccs.h"

namespace tolvex {

class tfilters : public trootobject {};

} // namespace tolvex
