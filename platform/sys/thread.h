// A worker thread that can be created suspended, started, asked to end and waited for.
// The done notice runs on the UI thread through plat::app.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace plat::sys {

class worker {
public:
    // body runs on the new thread once start() is called; it should look at stoprequested().
    explicit worker(std::function<void(worker&)> body, bool suspended = true);
    ~worker(); // asks to stop and waits
    worker(const worker&) = delete;
    worker& operator=(const worker&) = delete;

    void start();
    void requeststop();
    bool stoprequested() const;
    bool running() const;
    bool finished() const;
    void wait(); // returns at once when never started or called from the worker itself
    // Called on the UI thread (posted) after the body returned; set after the end it is posted
    // at once. The notice does not refer to the worker, which may be gone when it runs.
    void ondone(std::function<void()> fn);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

} // namespace plat::sys
