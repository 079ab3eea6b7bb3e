// The small pictures of the dial menu's entries, as text pictures.
#pragma once

#include <string>

namespace tolvex {

// The 14 x 14 picture of a dial menu entry by its id (10 settings, 620 system menu, 500 print,
// 501 copy, 600 set time, 602 silence, 11 minimise, 603 help, 612 centre, 611 restore defaults)
// and of the lock entry's tick (id 601); empty for any other id.
const std::string& dialmenuicon(int id);
// The blank picture of the lock entry while the position is free.
const std::string& dialmenublank();

} // namespace tolvex
