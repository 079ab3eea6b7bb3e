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
