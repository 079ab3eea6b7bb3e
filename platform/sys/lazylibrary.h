// Shared libraries that only part of the program's work needs (the synthesiser, the printing
// system's client) are loaded when first called instead of at start: each pulls in dozens of
// others, and linked directly they cost every start about 9 MB of memory and 9 ms of CPU before
// the first paint. Their functions are defined by forwarders of ours with the libraries' own
// names and types, so callers stay as they are.
#pragma once

namespace plat::sys {

// The function's address in the library (its file name, as the loader looks it up), loading the
// library on the first call; null when the library or the function is missing. Thread-safe.
void* lazysymbol(const char* library, const char* name);

// Whether the library is loaded now (for tests).
bool lazyloaded(const char* library);

} // namespace plat::sys

// Defines the C function `name` with the result and parameters given, forwarding to the same
// function of the library; `failure` is answered when the library cannot be loaded (empty for
// a function without a result).
#define TOLVEX_LAZY_FORWARD(library, result, name, params, args, failure)                                  \
    extern "C" result name params {                                                                          \
        static const auto real = reinterpret_cast<decltype(&name)>(plat::sys::lazysymbol(library, #name)); \
        if (real == nullptr) return failure;                                                                 \
        return real args;                                                                                    \
    }
