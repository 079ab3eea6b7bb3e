// The shell's small helpers that the framework core calls: local-network addresses and the
// file tests and pack parts, members of tmisc. shell/misc/ implements them.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/shellservices.h"

namespace tolvex {

// 10/8, 172.16/12, 192.168/16 and 127/8; addresses have their first octet in the low byte.
bool islocalip(uint32_t address);

} // namespace tolvex
