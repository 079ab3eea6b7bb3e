#include "audio/services/audioservices.h"

namespace tolvex {

bool israwaudioext(const std::string&) {
    return false;
}

} // namespace tolvex
