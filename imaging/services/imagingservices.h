// The image services: the filter engine and tccs.
#pragma once

#include "core/services/rootobject.h"
#include "imaging/filters/filters.h"
#include "imaging/services/tccs.h"

namespace tolvex {} // namespace tolvex
