// The page viewer services; bare until the page viewer fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tpagehub : public trootobject {};

} // namespace tolvex
