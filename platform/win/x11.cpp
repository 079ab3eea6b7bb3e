#include "platform/win/backend.h"

namespace plat::win::detail {
std::unique_ptr<backend> makex11(const std::string&) {
    return nullptr;
}
} // namespace plat::win::detail
