// The catalogue of built-in programs as the general routines see it. The programs are not
// part of this build yet, so the catalogue is empty.
#pragma once

#include <string>

namespace tolvex {

// The available programs' titles joined by the separator.
std::string programlist(const std::string& separator);
// The description of the program behind a switch ("/setup").
std::string programdescription(const std::string& programswitch);

} // namespace tolvex
