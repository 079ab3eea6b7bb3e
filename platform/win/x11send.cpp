// Writing out the requests Xlib holds, without the reads that XFlush adds.
#include "platform/win/x11.h"

// Xlib's own interface for extensions: the only way to hand over its buffer without reading.
#include <X11/Xlibint.h>

namespace plat::win::detail {

// XFlush reads the socket twice after writing (both reads answer "nothing yet" at rest); the
// event loop polls the connection anyway, so what the server sends is read when it arrives.
void sendrequests(Display* d) {
    LockDisplay(d);
    _XSend(d, nullptr, 0);
    UnlockDisplay(d);
}

} // namespace plat::win::detail
