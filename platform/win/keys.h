// Keyboard translation shared by the back ends: X keysyms to virtual-key codes and to the
// Windows-1252 character a key press types.
#pragma once

#include <cstdint>

namespace plat::win::detail {

struct keyinfo {
    int vk = 0;  // 0: a key the system has no code for
    int ch = -1; // -1: the key types no character
};

// basesym: the key's keysym without modifiers (it decides the virtual key); sym: the keysym
// with the modifiers applied (it decides the character); shift: shiftflags.
keyinfo translatekey(unsigned long basesym, unsigned long sym, uint8_t shift);

} // namespace plat::win::detail
