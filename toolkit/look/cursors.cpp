#include "toolkit/look/cursors.h"

namespace tolvex {

int64_t systemcursor(plat::win::cursorshape shape) {
    return int64_t(shape) + 1;
}

bool cursorshapeof(int64_t handle, plat::win::cursorshape& shape) {
    if (handle < 1 || handle > int64_t(plat::win::cursorshape::custom) + 1) return false;
    shape = plat::win::cursorshape(handle - 1);
    return true;
}

} // namespace tolvex
