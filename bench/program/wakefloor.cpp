// A program that does nothing but wake on a fixed interval (50 ms unless told otherwise): the
// floor under any program that ticks that often, whatever its ticks do. The at-rest script
// measures it beside the clock.
// Usage: wakefloor [milliseconds]
#include <cstdlib>
#include <poll.h>

int main(int argc, char** argv) {
    const int interval = argc > 1 ? std::atoi(argv[1]) : 50;
    for (;;)
        poll(nullptr, 0, interval > 0 ? interval : 50);
}
