// Messages shown as page windows. The page windows are not built yet: an error page shows its
// text in the plain error box.
#pragma once

#include <string>

namespace tolvex {

void showerrorpage(const std::string& text);

} // namespace tolvex
