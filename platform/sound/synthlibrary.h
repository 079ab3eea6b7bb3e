// The synthesiser's shared library, loaded when a synthesiser is first made (see
// platform/sys/lazylibrary.h): the program links our forwarders, not the library.
#pragma once

namespace plat::sound {

constexpr const char* synthlibrary = TOLVEX_FLUIDSYNTH_LIBRARY;

} // namespace plat::sound
