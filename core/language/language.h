// The language table and translation support; bare until the language unit fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tmultilingual : public trootobject {};
class tsuptrans : public trootobject {};

} // namespace tolvex
