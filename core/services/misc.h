// The shell's small helpers that the framework core calls: local-network addresses and the
// program catalogue's flags (the file tests and pack parts are members of tmisc). The
// catalogue is not built yet: its queries answer as for an empty catalogue. shell/misc/
// implements them.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/shellservices.h"

namespace tolvex {

// 10/8, 172.16/12, 192.168/16 and 127/8; addresses have their first octet in the low byte.
bool islocalip(uint32_t address);

// The catalogue entry's flags for a switch ("/clock"); 0 when the switch has no entry.
int catalogueflag(const std::string& switchtext);
// Whether the switch opens a built-in program of the catalogue.
bool isprogramswitch(const std::string& switchtext);

} // namespace tolvex
