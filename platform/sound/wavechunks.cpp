#include "platform/sound/wavechunks.h"

#include <algorithm>

namespace plat::sound {

namespace {

uint32_t le(const std::string& data, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(data[at + size_t(i)]);
    return v;
}

} // namespace

bool walkwavechunks(const std::string& data, size_t datalimit, wavechunks& found, std::string& error) {
    found = wavechunks{};
    error = "Unknown format";
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return false;
    bool haveformat = false;
    // 64-bit positions: a chunk size near 4 GB cannot wrap around.
    uint64_t pos = 12;
    while (true) {
        if (pos + 8 > data.size()) {
            // Still within the limit but the chunks end: the header was cut short.
            error = pos + 4 > datalimit ? "Unknown format" : "Data corrupt";
            return false;
        }
        const size_t at = static_cast<size_t>(pos);
        const uint64_t size = le(data, at + 4, 4);
        if (data.compare(at, 4, "data") == 0) {
            error = "Unknown format";
            if (pos + 4 > datalimit) return false;
            error = "Data corrupt";
            if (!haveformat) return false;
            found.datastart = at + 8;
            found.declaredsize = size;
            found.datasize = static_cast<size_t>(std::min<uint64_t>(size, data.size() - found.datastart));
            return true;
        }
        if (data.compare(at, 4, "fmt ") == 0) {
            error = "Data corrupt";
            if (size < 16 || size > data.size() - at - 8) return false;
            found.formattag = int(le(data, at + 8, 2));
            found.channels = int(le(data, at + 10, 2));
            found.rate = le(data, at + 12, 4);
            found.blockalign = int(le(data, at + 20, 2));
            found.bits = int(le(data, at + 22, 2));
            haveformat = true;
        }
        // Chunks start on even offsets: an odd size is followed by a pad byte.
        pos += 8 + size + (size & 1);
        if (pos > datalimit) {
            error = "Unknown format";
            return false;
        }
    }
}

} // namespace plat::sound
