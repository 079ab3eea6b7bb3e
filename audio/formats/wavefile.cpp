// WAVE files of the audio format service: the chunk walk, reading and the written header.
#include "audio/formats/wavefile.h"

#include "audio/formats/formattext.h"
#include "core/diag/swallowed.h"

#include "audio/services/audioservices.h"
#include "core/general/littleendian.h"

#include <algorithm>

namespace tolvex {

namespace {

// The data chunk's tag has to begin here or earlier.
constexpr size_t wavedatalimit = 200;

} // namespace

bool walkwavechunks(const std::string& data, size_t datalimit, twavechunks& found, std::string& error) {
    found = twavechunks{};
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
        const uint64_t size = getle<uint32_t>(data, at + 4);
        if (data.compare(at, 4, "data") == 0) {
            error = "Unknown format";
            if (pos + 4 > datalimit) return false;
            error = "Data corrupt";
            if (!haveformat) return false;
            found.datastart = at + 8;
            found.datasize = static_cast<size_t>(std::min<uint64_t>(size, data.size() - found.datastart));
            return true;
        }
        if (data.compare(at, 4, "fmt ") == 0) {
            error = "Data corrupt";
            if (size < 16 || size > data.size() - at - 8) return false;
            found.formattag = getle<uint16_t>(data, at + 8);
            found.channels = getle<uint16_t>(data, at + 10);
            found.rate = getle<uint32_t>(data, at + 12);
            found.blockalign = getle<uint16_t>(data, at + 20);
            found.bits = getle<uint16_t>(data, at + 22);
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

bool tass::readwavehead(std::string& data, std::string& spec, int& headerlength, std::string& error) {
    try {
        headerlength = 0;
        twavechunks found;
        if (!walkwavechunks(data, wavedatalimit, found, error)) return false;
        error = "Unknown format";
        if (found.formattag != 1) return false;
        // Only what a format text can hold; reading other layouts as one of ours would play
        // them at the wrong speed or as noise.
        error = "Unsupported format";
        if ((found.bits != 8 && found.bits != 16) || (found.channels != 1 && found.channels != 2) ||
            found.rate > 48000 || !isaudiorate(static_cast<int>(found.rate)))
            return false;
        spec = spectext(static_cast<int>(found.rate), found.bits, found.channels);
        headerlength = static_cast<int>(found.datastart);
        data.erase(0, found.datastart);
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tass::readwave(std::string& data, std::string& spec, std::string& error) {
    int headerlength = 0;
    return readwavehead(data, spec, headerlength, error);
}

std::string tass::wavehead(const std::string& spec, int64_t datalength) {
    int rate, bits, channels;
    parsespec(spec, rate, bits, channels);
    const uint32_t framesize = static_cast<uint32_t>(channels * bits / 8);
    // A 32-bit file cannot describe more: the sizes stop at the largest value.
    const uint64_t length = std::min<uint64_t>(std::max<int64_t>(datalength, 0), 0xFFFFFFFFull - 50);
    const uint32_t frames = static_cast<uint32_t>(length / framesize);
    std::string head = "RIFF";
    putle<uint32_t>(head, static_cast<uint32_t>(50 + length));
    head += "WAVEfmt ";
    putle<uint32_t>(head, 18);
    putle<uint16_t>(head, 1);
    putle<uint16_t>(head, static_cast<uint16_t>(channels));
    putle<uint32_t>(head, static_cast<uint32_t>(rate));
    putle<uint32_t>(head, static_cast<uint32_t>(rate) * framesize);
    putle<uint16_t>(head, static_cast<uint16_t>(framesize));
    putle<uint16_t>(head, static_cast<uint16_t>(bits));
    putle<uint16_t>(head, 0);
    head += "fact";
    putle<uint32_t>(head, 4);
    putle<uint32_t>(head, frames);
    head += "data";
    putle<uint32_t>(head, frames * framesize);
    return head;
}

} // namespace tolvex
