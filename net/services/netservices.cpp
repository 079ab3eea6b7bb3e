#include "net/services/netservices.h"

#include <algorithm>

namespace tolvex {

bool twec::errorpage(int, std::string& page) {
    page.clear();
    return false;
}

} // namespace tolvex
