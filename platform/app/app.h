// The one event loop of the user-interface thread.
// Everything that happens on the UI thread is dispatched from here: X events (through a
// watched descriptor), sockets, work posted from other threads, timers and the end-of-session
// signals.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <poll.h> // POLLIN and friends for watchfd

namespace plat::app {

// Runs the loop on the calling thread (which becomes the UI thread) until terminate().
void run();
// Asks the loop to return; safe from any thread.
void terminate();
bool terminated();
// Clears the terminated flag so that run() can be entered again (tests, second stage start-up).
void reset();

// Dispatches whatever is ready now (descriptors, posted work, due timers) and returns
// without waiting. This and waitmessages belong to the UI thread.
void processmessages();
// Waits until something is ready (or the next timer is due), dispatches it and returns.
// Modal loops run this until their own condition or terminated() holds.
void waitmessages();

// Queues fn for the UI thread; cheap, callable from any thread. Work from one thread runs in
// the order it was posted. One short lock for the push and one eventfd write at most (none
// while a wake-up is already pending).
void post(std::function<void()> fn);
// Runs fn on the UI thread and waits until it has run. On the UI thread it runs at once.
// Returns false when the loop ended or was asked to stop before fn could run; fn is then
// never run later. While no loop runs and none was stopped, the caller waits for one.
bool synchronize(const std::function<void()>& fn);
bool isuithread();

// Watches a descriptor; the handler gets the poll() revents. One handler per descriptor.
using fdhandler = std::function<void(int fd, short revents)>;
void watchfd(int fd, short events, fdhandler handler);
void unwatchfd(int fd);

// The loop sleeps in one epoll set. A platform module with many descriptors of its own (the
// sockets) registers them there itself, each with a 64-bit tag whose upper half is not zero
// (that keeps them apart from the loop's own), and gets each round's readiness of them in one
// call. One such module; the answer is the set's descriptor.
struct readiness {
    uint64_t tag;
    uint32_t events; // epoll's bits
};
using readinesshandler = std::function<void(const readiness* ready, int count)>;
int sharedepoll(readinesshandler handler);

// Millisecond timers on the UI thread. Returns an id above 0. Timers due at the same moment
// fire in the order they were set. Callable from any thread (off the UI thread the change is
// posted); the same holds for watchfd, unwatchfd and the handlers below.
int settimer(uint32_t ms, bool periodic, std::function<void()> fn);
void killtimer(int id);
// Moves a timer's next firing to ms from now (the clock read afresh, not the round's start); a
// periodic timer keeps its period after that. Nothing for a timer that is gone. Any thread.
void retimer(int id, uint32_t ms);
// Milliseconds until the next timer is due on the loop's clock (0: due now, -1: no timer): how
// long the loop would sleep now. UI thread only, as is the clock below.
int timerwait();
// Replaces the loop's millisecond clock (tests drive it by hand); nullptr restores
// CLOCK_MONOTONIC. Timers keep their due times on the clock they were set on.
void setclocksource(std::function<uint64_t()> source);

// SIGTERM, SIGHUP and SIGINT arrive through a signalfd and call this handler on the UI thread.
// With no handler installed a signal terminates the loop.
void setsessionendhandler(std::function<void(int signo)> handler);

// Hooks run on the UI thread before every poll(), in the order they were added. A hook answers
// true when it holds work that poll() cannot see (Xlib's queued events), which makes that round
// not wait. Hooks added as last run after all others (the screen flush, which shows what the
// others painted).
int addprepollhook(std::function<bool()> hook, bool last = false);
void removeprepollhook(int id);

// For tests: a mark of what the loop holds now, and a return to it that drops the timers and
// pre-poll hooks added since and posted work not yet run, and restores the session-end
// handler and the terminated flag. UI thread only.
struct loopmark {
    int timer = 0;
    int hook = 0;
    std::shared_ptr<std::function<void(int)>> sessionend;
};
loopmark markloop();
void restoreloop(const loopmark& mark);

// The session signals are blocked in every thread before main() runs; code that makes threads
// by other means before that (none should) can call this first.
void blocksessionsignals();

} // namespace plat::app
