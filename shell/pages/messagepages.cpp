#include "core/services/messagepages.h"

#include "toolkit/errorbox.h"

namespace tolvex {

void showerrorpage(const std::string& text) {
    showerror(text);
}

} // namespace tolvex
