// The maker's web pages, opened in a new instance of the program's own viewer ("/view").
// The addresses are kept scrambled inside the program.
#pragma once

#include <string>

namespace tolvex {

// 0 the maker's site, 1 its contact page, 2 the product's own page, 3 the page about the
// language program; empty for other numbers.
std::string makerpageaddress(int page);

void openmakersite();
void openmakercontact();
void openproductpage();
void openlanguagepage();

} // namespace tolvex
