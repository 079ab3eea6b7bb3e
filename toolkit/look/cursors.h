// Cursor handles: a handle names one of the platform's cursor shapes (one above its number,
// so that 0 stays "no cursor").
#pragma once

#include <cstdint>

#include "platform/win/win.h"

namespace tolvex {

int64_t systemcursor(plat::win::cursorshape shape);
// The shape a handle names; false for 0 and for handles that name none.
bool cursorshapeof(int64_t handle, plat::win::cursorshape& shape);

} // namespace tolvex
