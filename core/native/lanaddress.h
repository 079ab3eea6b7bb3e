// The local-network address check; a placeholder until the system helpers unit reads the
// interfaces. The timer service runs it every 5 s.
#pragma once

namespace tolvex {

void checklanaddress();

} // namespace tolvex
