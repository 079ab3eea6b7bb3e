// The audio services; bare until the audio subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"

#include <string>

namespace tolvex {

class tass : public trootobject {};

// Whether a file name or bare extension is one of the raw audio formats; none are known yet.
bool israwaudioext(const std::string& nameorext);

} // namespace tolvex
