// The program's main icon, drawn once by the build and compiled into the program.
#pragma once

#include <string>

namespace tolvex {

// A 32 x 32 clock face on white (the key) as a 24-bit ICO file.
bool drawmainicon(std::string& ico, std::string& error);
// A C++ source holding the ICO's image bytes (without its 22-byte header), which hands them
// to the resources as the program starts.
std::string mainiconsource(const std::string& ico);

} // namespace tolvex
