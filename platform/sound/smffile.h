// Standard MIDI File reading: the chunk and variable-length number primitives every SMF reader
// here uses, and the whole song as one time-ordered list of short messages, timed by the
// header's division and the tempo map (tempo events of every track, 500,000 us a quarter note
// until the first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sound {

// One chunk at the 1-based position; false once at most one byte is left.
bool readsmfchunk(std::string_view data, int64_t& position, std::string& id, std::string_view& chunk);
// A variable-length number at the 0-based position: at most 4 bytes, 0 when none is left.
int64_t readsmfvarlen(std::string_view data, size_t& position);

struct smfevent {
    int64_t time = 0;     // microseconds from the start
    uint32_t message = 0; // status | data1 << 8 | data2 << 16
};

struct smfsong {
    std::vector<smfevent> events; // channel messages only, in the order they are due
    int64_t length = 0;           // ms up to the last channel message, 0 when there is none
};

// "MThd" data, or a RIFF "RMID" file holding it in its "data" chunk. False when neither.
bool readsmfsong(std::string_view data, smfsong& song);

} // namespace plat::sound
