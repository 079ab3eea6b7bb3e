// How the audio players read the format of a local sound file: a file that begins with the
// RIFF and WAVE tags plays by its header (samples after it), any other by its name's raw
// format, "44100 16 2" when the name has none.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

std::string rawplayformat(const std::string& name);
// False when a WAVE header is refused: then nothing of the file may play.
bool fileplayformat(const std::string& path, std::string& spec, int64_t& headerlength);

} // namespace tolvex
