// The largest single allocation made while a piece of code runs, for tests that show a reader
// allocates in proportion to its input rather than to a size the input claims. It needs the
// address sanitizer's allocation hooks; other builds cannot tell and answer -1.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define TOLVEX_ALLOCATIONHOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEX_ALLOCATIONHOOKS 1
#endif
#endif

#ifdef TOLVEX_ALLOCATIONHOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace tolvex {

namespace allocationwatch {
inline std::atomic<bool> watching{false};
inline std::atomic<size_t> largest{0};
inline void onmalloc(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
}
inline void onfree(const volatile void*) {}
} // namespace allocationwatch

// Runs f and answers the size in bytes of the largest block allocated meanwhile (any thread),
// or -1 when this build cannot watch allocations.
template <class F> int64_t largestallocation(F&& f) {
#ifdef TOLVEX_ALLOCATIONHOOKS
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&allocationwatch::onmalloc, &allocationwatch::onfree) != 0;
    allocationwatch::largest.store(0);
    allocationwatch::watching.store(installed);
    f();
    allocationwatch::watching.store(false);
    return installed ? static_cast<int64_t>(allocationwatch::largest.load()) : -1;
#else
    f();
    return -1;
#endif
}

} // namespace tolvex
