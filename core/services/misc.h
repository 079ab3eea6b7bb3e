// The shell's small helpers that the framework core calls: local-network addresses and the
// file tests and pack parts, members of tmisc. shell/misc/ implements them.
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

} // namespace tolvex
