/*
 * Passes the exception being handled to an installed hook as a text and a place. The hook is an
 * atomic pointer, so it can be set while other threads report.
 */
#include "platform/sys/swallowed.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

namespace plat::sys {

namespace {
std::atomic<swallowedhook> hook_{nullptr};
} // namespace

void setswallowedhook(swallowedhook hook) { hook_.store(hook); }

void swallowed(const char* place, const char* file, int line) noexcept {
    // One load serves both the test and the call, so a hook cleared meanwhile cannot become a null
    // call.
    swallowedhook hook = hook_.load();
    if (!hook) return;
    try {
        std::string text;
        if (std::exception_ptr current = std::current_exception()) {
            try {
                // Rethrowing is how the type is recovered; anything not derived from
                // std::exception leaves the text empty.
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                text = e.what();
            } catch (...) {
            }
        }
        const char* slash = file ? std::strrchr(file, '/') : nullptr;
        std::string where = std::string(place ? place : "") + " (" + (slash ? slash + 1 : file ? file : "") + ":" +
                            std::to_string(line) + ")";
        hook(text.c_str(), where.c_str());
    } catch (...) {
        // A report that fails to be made is dropped: this is the last resort already.
    }
}

} // namespace plat::sys
