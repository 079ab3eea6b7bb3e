// The small built-in pictures of the shared edit menu's entries, as text pictures.
#pragma once

#include <string>

namespace tolvex {

// The 14 x 14 picture of an edit menu entry by its tag (1 cut, 2 copy, 3 paste, 4 delete,
// 5 upper case, 6 lower case, 7 edit, 8 select all, 9 copy all, 12 print); empty for others.
const std::string& editmenuicon(int tag);

} // namespace tolvex
