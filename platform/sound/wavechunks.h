// The RIFF WAVE chunk walk: one reader for every WAVE file the program opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::sound {

// What the walk found. Offsets are 0-based into the data.
struct wavechunks {
    int formattag = 0, channels = 0, bits = 0, blockalign = 0;
    uint32_t rate = 0;
    size_t datastart = 0;      // the first sample byte, just after the data chunk's size field
    size_t datasize = 0;       // the data chunk's own size, cut to what the data holds
    uint64_t declaredsize = 0; // the data chunk's size as its field says
};

// Walks the chunks after "RIFF" and "WAVE" up to the "data" chunk, which must begin within the
// first datalimit bytes; "fmt " (at least 16 bytes) must come before it. Every size is checked
// against the data, so nothing is read past its end. Errors: "Unknown format" without the
// tags or when "data" lies beyond the limit, "Data corrupt" when the chunks are cut short or
// "fmt " is missing or too small.
bool walkwavechunks(const std::string& data, size_t datalimit, wavechunks& found, std::string& error);

} // namespace plat::sound
