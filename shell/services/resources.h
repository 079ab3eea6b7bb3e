// The program's built-in content: its resources by name and the decoding of the prefixed
// text constants that carry pictures and other data.
#pragma once

#include <string>

namespace tolvex {

// "mainicon" gives the program's main icon as ICO file data (a 32 x 32 clock face); there
// are no other resources yet ("Not found").
bool loadresource(const std::string& name, std::string& data, std::string& error);

} // namespace tolvex
