#include "core/diag/swallowed.h"

#include "platform/sys/swallowed.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace tolvex {

namespace {

std::atomic<int64_t> count_{0};
std::mutex lock_;
std::deque<tswallowed> last_;

void record(const char* what, const char* place) {
    count_.fetch_add(1);
    try {
        std::lock_guard<std::mutex> guard(lock_);
        last_.push_back({place ? place : "", what ? what : ""});
        while (last_.size() > static_cast<size_t>(swallowedkept)) last_.pop_front();
    } catch (...) {
        // Keeping the text failed (no memory); the count above still has it.
    }
}

// The platform layer's catch blocks report through its hook into the same record.
const bool connected_ = (plat::sys::setswallowedhook(&record), true);

} // namespace

void swallowed(const char* place, const char* file, int line) noexcept {
    if (!connected_) plat::sys::setswallowedhook(&record); // caught before static set-up ran
    plat::sys::swallowed(place, file, line);
}

int64_t swallowedcount() { return count_.load(); }

std::vector<tswallowed> swallowedlast() {
    try {
        std::lock_guard<std::mutex> guard(lock_);
        return {last_.begin(), last_.end()};
    } catch (...) {
        return {};
    }
}

} // namespace tolvex
