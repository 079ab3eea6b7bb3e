// The program's built-in content: its resources by name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvex {

// "mainicon" (any case) gives the program's main icon as ICO file data: the 22-byte header of
// one 32 x 32 image, then the image bytes compiled into the program. A data resource's name
// gives the value of its stored component stream. "Not found" or "Out of memory" on failure.
bool loadresource(const std::string& name, std::string& data, std::string& error);

// The build renders the main icon once and compiles its image bytes in; their object hands
// them over here as the program starts. Programs built without them have no main icon.
void setmainiconimage(const char* image, size_t size);
// Enters a data resource: a component stream whose "value" text loadresource gives. The
// stream's bytes must live as long as the program.
void setdataresource(const std::string& name, std::string_view stream);

} // namespace tolvex
