// The built-in alert tunes "sound1" .. "sound106": short Standard MIDI Files of our own, kept
// as base64 text (scripts/make-tunes writes them).
#pragma once

#include <string>
#include <vector>

namespace tolvex {

const std::vector<std::string>& builtintunes();

} // namespace tolvex
