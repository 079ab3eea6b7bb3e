/*
 * Answers whether a name or extension belongs to raw audio by asking for its raw format, hands out
 * the shared format service, and fills that service's unit words at creation, escaped and in lower
 * case.
 */
#include "audio/services/audioservices.h"

#include "audio/formats/formattext.h"
#include "audio/formats/rawaudio.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"

namespace tolvex {

void tass::create() {
    for (int i = 0; i < 5; ++i)
        units[i] = lowercase(escapemarkup(audiounitwords[i]));
}

bool israwaudioext(const std::string& nameorext) {
    try {
        return !rawaudioformat(nameorext).empty();
    } catch (...) {
        swallowed();
        return false;
    }
}

tass* getaudiostreams() {
    return getservice<tass>(&audiostreamsslot);
}

} // namespace tolvex
