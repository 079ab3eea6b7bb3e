#include "platform/sys/lazylibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace plat::sys {

namespace {

std::mutex lock;

// Handles by library name; a library that failed to load keeps a null handle and is not
// tried again.
std::map<std::string, void*>& handles() {
    static auto* all = new std::map<std::string, void*>; // outlives every caller at exit
    return *all;
}

} // namespace

void* lazysymbol(const char* library, const char* name) {
    std::lock_guard<std::mutex> g(lock);
    auto [at, fresh] = handles().try_emplace(library, nullptr);
    if (fresh) at->second = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return at->second != nullptr ? ::dlsym(at->second, name) : nullptr;
}

bool lazyloaded(const char* library) {
    std::lock_guard<std::mutex> g(lock);
    const auto at = handles().find(library);
    return at != handles().end() && at->second != nullptr;
}

} // namespace plat::sys
