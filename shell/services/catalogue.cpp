#include "shell/services/catalogue.h"

namespace tolvex {

std::string programlist(const std::string&) {
    return {};
}
std::string programdescription(const std::string&) {
    return {};
}

} // namespace tolvex
