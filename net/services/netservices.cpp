#include "net/services/netservices.h"

#include <algorithm>

namespace tolvex {

std::string tmimes::typeof(const std::string& name, const std::string& fallback) {
    if (std::count(name.begin(), name.end(), '/') == 1) return name;
    // The table has no entries yet, so neither "<none>" nor "<notfound>" gives a type.
    if (!fallback.empty()) return fallback;
    return "text/html";
}

} // namespace tolvex
