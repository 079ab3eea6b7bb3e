// The program's built-in content: its resources by name and the decoding of the prefixed
// text constants that carry pictures and other data.
#pragma once

#include <string>

namespace tolvex {

// "mainicon" gives the program's main icon as ICO file data (a 32 x 32 clock face); there
// are no other resources yet ("Not found").
bool loadresource(const std::string& name, std::string& data, std::string& error);

// Decodes a built-in constant in place by its 4-character prefix (any case): "res:" names a
// resource, "raw:" keeps the rest, "b64:" is base64, "c64:" base64 of a zlib stream; text
// without such a prefix is base64. An unknown prefix is a fault of the build: the program
// says so and stops. An empty text stays empty.
void decodeconstant(std::string& text);

} // namespace tolvex
