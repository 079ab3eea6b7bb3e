// The RIFF WAVE chunk walk: one reader for every WAVE file the program opens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound/wavechunks.h"

namespace tolvex {

// The walk lives in the sound layer, which reads WAVE files for the media device too.
using twavechunks = plat::sound::wavechunks;
using plat::sound::walkwavechunks;

} // namespace tolvex
