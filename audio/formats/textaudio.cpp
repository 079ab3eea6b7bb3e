// Text audio of the audio format service: a head line with the format, then base64.
#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"

namespace tolvex {

bool tass::readtextaudiohead(std::string& data, std::string& spec, std::string& error) {
    error = "Unknown format";
    try {
        const size_t colon = data.find(':');
        if (colon == std::string::npos || colon >= 200) return false;
        if (colon < 12 || !sametext(data.substr(0, 12), "audio-stream")) return false;
        spec = normalizespec(data.substr(12, colon - 12));
        data.erase(0, colon + 1);
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

std::string tass::textaudiohead(const std::string& spec) {
    return "Audio-Stream " + normalizespec(spec) + ":";
}

} // namespace tolvex
