// The shell's small helpers that the framework core calls: file tests, the length-prefixed
// parts of appended packs, local-network addresses and the program catalogue's flags. The
// catalogue is not built yet: its queries answer as for an empty catalogue.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tmisc {
public:
    // A plain file exists under the name.
    static bool fileexists(const std::string& filename);
    // A 4-byte little-endian length n (bit 31 clear) at the 1-based position, then n bytes;
    // false and empty when either does not lie inside the text. Moves the position past it.
    static bool readpart(int32_t& position, const std::string& source, std::string& part);
};

// 10/8, 172.16/12, 192.168/16 and 127/8; addresses have their first octet in the low byte.
bool islocalip(uint32_t address);

// The catalogue entry's flags for a switch ("/clock"); 0 when the switch has no entry.
int catalogueflag(const std::string& switchtext);
// Whether the switch opens a built-in program of the catalogue.
bool isprogramswitch(const std::string& switchtext);

} // namespace tolvex
