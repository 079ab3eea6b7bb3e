// Stand-ins until the event loop and the time module land; the real definitions replace
// these weak ones at link time.
#include "platform/app/app.h"
#include "platform/sys/time.h"

#include <ctime>

namespace plat::sys {
__attribute__((weak)) uint32_t tickcount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}
} // namespace plat::sys

namespace plat::app {
__attribute__((weak)) void watchfd(int, short, fdhandler) {}
__attribute__((weak)) void unwatchfd(int) {}
__attribute__((weak)) void post(std::function<void()>) {}
} // namespace plat::app
