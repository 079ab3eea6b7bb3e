// The shared edit menu of lists and text boxes.
#pragma once

#include <string>

namespace tolvex {

// Its twelve entries, all disabled, added to the menu text.
void buildeditmenu(std::string& menu);

} // namespace tolvex
