// The printing system's view of this user's printers.
#pragma once

#include <string>

namespace plat::sys {

// The default destination as the printing system names it ($LPDEST and $PRINTER first, then
// the user's options, then the scheduler); empty when there is none or no scheduler answers.
std::string defaultprinter();

} // namespace plat::sys
