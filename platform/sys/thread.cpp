// Workers are std::threads started with the session signals blocked, so that only the UI
// thread's signalfd ever sees them.
#include "platform/sys/thread.h"

#include "platform/app/app.h"
#include "platform/sys/swallowed.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace plat::sys {

// State shared by the owner and the thread. m covers done together with the setting of finished;
// the other flags are read without it.
struct worker::impl {
    std::function<void(worker&)> body;
    std::thread thread;
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
    std::mutex m;
    std::condition_variable cv;
    std::function<void()> done;
};

worker::worker(std::function<void(worker&)> body, bool suspended) : d(std::make_unique<impl>()) {
    d->body = std::move(body);
    if (!suspended) start();
}

// The join waits for the body to return, so a long-running body has to check stoprequested() or it
// holds up the destructor.
worker::~worker() {
    requeststop();
    if (d->thread.joinable()) {
        if (d->thread.get_id() == std::this_thread::get_id())
            d->thread.detach(); // the body destroyed its own worker; nothing left to wait for
        else
            d->thread.join();
    }
}

void worker::start() {
    // A worker runs once: later calls return here, even after it has finished.
    if (d->started.exchange(true)) return;
    d->running.store(true);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGINT);
    // A new thread inherits its creator's mask, so the signals are blocked before it exists,
    // leaving no moment when it could receive one. The caller's own mask is put back at the end.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    try {
        d->thread = std::thread([this] {
            try {
                if (d->body) d->body(*this);
            } catch (...) {
                plat::sys::swallowed("worker body");
                std::fprintf(stderr, "tolvex: an exception escaped a worker\n");
            }
            std::function<void()> done;
            {
                // Taking the callback and setting finished under one lock means ondone either
                // stores it in time or sees finished and posts it itself; it is neither lost nor
                // posted twice.
                std::lock_guard<std::mutex> g(d->m);
                done = std::move(d->done);
                d->running.store(false);
                d->finished.store(true);
            }
            d->cv.notify_all();
            if (done) plat::app::post(std::move(done));
        });
    } catch (...) {
        plat::sys::swallowed();
        // finished is set although no body ran, so that a later wait() returns instead of blocking
        // for good.
        std::lock_guard<std::mutex> g(d->m);
        d->running.store(false);
        d->finished.store(true);
        std::fprintf(stderr, "tolvex: a worker thread could not be started\n");
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void worker::requeststop() {
    d->stop.store(true);
}

bool worker::stoprequested() const {
    return d->stop.load();
}

bool worker::running() const {
    return d->running.load();
}

bool worker::finished() const {
    return d->finished.load();
}

void worker::wait() {
    // A suspended worker that was never started would never finish, so there is nothing to wait
    // for.
    if (!d->started.load()) return;
    if (d->thread.get_id() == std::this_thread::get_id()) return; // waiting for oneself never ends
    std::unique_lock<std::mutex> lk(d->m);
    // This waits for the flag and does not join; the destructor still does that. The done callback
    // may not have run yet when wait returns.
    d->cv.wait(lk, [this] { return d->finished.load(); });
}

// One callback is held at a time: a second call before the end replaces the first.
void worker::ondone(std::function<void()> fn) {
    bool already;
    {
        std::lock_guard<std::mutex> g(d->m);
        already = d->finished.load();
        if (!already) d->done = std::move(fn);
    }
    if (already && fn) plat::app::post(std::move(fn));
}

} // namespace plat::sys
