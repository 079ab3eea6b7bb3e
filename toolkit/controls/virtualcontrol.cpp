#include "toolkit/controls/virtualcontrol.h"

#include <algorithm>

namespace tolvex {

int tvirtualcontrol::clientwidth() const {
    return static_cast<int>(std::max<int64_t>(int64_t{bounds.right} - bounds.left - 2 * int64_t{border}, 0));
}

int tvirtualcontrol::clientheight() const {
    return static_cast<int>(std::max<int64_t>(int64_t{bounds.bottom} - bounds.top - 2 * int64_t{border}, 0));
}

} // namespace tolvex
