// File extensions of the audio format service.
#pragma once

#include <string>

namespace tolvex {

// The upper-case extension of a file name ("WAV" of "x.wav"), or a bare extension itself.
std::string audioextension(const std::string& nameorext);
// The format text of a raw audio extension, or empty.
std::string rawaudioformat(const std::string& nameorext);

} // namespace tolvex
