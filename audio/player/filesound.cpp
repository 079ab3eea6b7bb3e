/*
 * Works out how to play a local sound file from its name and its first 200 bytes.
 */
#include "audio/player/filesound.h"

#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/io/tio.h"
#include "core/services/getters.h"

namespace tolvex {

namespace {
constexpr int64_t headlook = 200; // bytes read to find a WAVE header
}

std::string rawplayformat(const std::string& name) {
    tass* ass = getaudiostreams();
    const std::string spec = ass != nullptr ? ass->rawspec(name) : std::string();
    return spec.empty() ? std::string("44100 16 2") : spec;
}

bool fileplayformat(const std::string& path, std::string& spec, int64_t& headerlength) {
    headerlength = 0;
    // The raw format and a header length of 0 are set first, so each early return of true leaves a
    // usable answer.
    spec = rawplayformat(path);
    try {
        tio* io = getio();
        tass* ass = getaudiostreams();
        if (io == nullptr || ass == nullptr) return true;
        std::string head, error;
        int64_t size = 0, position = 0;
        double stamp = 0;
        if (!io->loadfilepart(path, head, error, size, position, headlook, stamp)) return true; // reads give nothing
        // Twelve bytes are the least that can hold both tags: RIFF at 0 to 3, WAVE at 8 to 11.
        if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) return true;
        int length = 0;
        std::string wavespec;
        if (!ass->readwavehead(head, wavespec, length, error)) return false;
        spec = wavespec;
        headerlength = length;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
