// The shell services; bare until the application shell fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tmisc : public trootobject {};

class tsplash : public trootobject {};

class tpg : public trootobject {};

} // namespace tolvex
