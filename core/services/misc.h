// The shell's small helpers that the framework core calls: local-network addresses and the
// program catalogue's flags (the file tests and pack parts are members of tmisc). The
// catalogue is not built yet: its queries answer as for an empty catalogue. shell/misc/
// implements them.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/shellservices.h"

namespace tolvex {

// The class of an IPv4 address (first octet in the low byte): 'a' 10/8, 'b' 172.16/12,
// 'c' 192.168/16, 'l' 127/8, else 'i'; true unless 'i'. islocalip is that answer, and
// isinternetip its negation.
bool classifyip(uint32_t address, char& kind);
bool islocalip(uint32_t address);
bool isinternetip(uint32_t address);

// Where an item of the size starts between start and end: mode 1 right-aligned, mode 2
// centred (the half rounded toward zero), any other mode at the start.
int alignoffset(int mode, int start, int end, int size);

// The catalogue entry's flags for a switch ("/clock"); 0 when the switch has no entry.
int catalogueflag(const std::string& switchtext);
// Whether the switch opens a built-in program of the catalogue.
bool isprogramswitch(const std::string& switchtext);

} // namespace tolvex
