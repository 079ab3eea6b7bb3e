/*
 * Sends a target down one of three ways, tried in order: the injected shell opener, a program
 * start when there are parameters, or the desktop opener on a detached thread. The injected
 * functions are copied out under the mutex and called after it is released, so an opener may
 * itself call the setters. On the third way true means that the worker was started, not that the
 * target opened.
 */
#include "core/general/shellopen.h"

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/app/app.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"

#include <memory>
#include <mutex>
#include <thread>

namespace tolvex {

namespace {

std::mutex openermutex;
std::function<int(const std::string&)>& injectedopener() {
    static std::function<int(const std::string&)> opener;
    return opener;
}
std::function<bool(const std::string&, const std::string&)>& injectedshellopener() {
    static std::function<bool(const std::string&, const std::string&)> opener;
    return opener;
}

// Other targets count as files and go through tonative. The "mailto:" test is needed because such
// addresses have no "://", and it matches lower case at the start of the text.
bool isaddress(const std::string& target) {
    return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

// xdg-open with the target as its one argument; 3 and 4 mean nothing could handle it.
int xdgopen(const std::string& target) {
    std::string what = target;
    if (!isaddress(target) && !plat::sys::tonative(target, what)) return -1;
    plat::sys::process p;
    if (!plat::sys::startcommand("xdg-open", {what}, &p)) return -1;
    return plat::sys::waitprocess(p);
}

} // namespace

void setdesktopopener(std::function<int(const std::string& target)> opener) {
    std::lock_guard lock(openermutex);
    injectedopener() = std::move(opener);
}

void setshellopener(std::function<bool(const std::string& target, const std::string& parameters)> opener) {
    std::lock_guard lock(openermutex);
    injectedshellopener() = std::move(opener);
}

bool shellopen(const std::string& target, const std::string& parameters) {
    if (target.empty()) return false;
    try {
        std::function<bool(const std::string&, const std::string&)> whole;
        {
            std::lock_guard lock(openermutex);
            whole = injectedshellopener();
        }
        if (whole) return whole(target, parameters);
        if (!parameters.empty()) return plat::sys::startprogram(target, {parameters});
        std::function<int(const std::string&)> opener;
        {
            std::lock_guard lock(openermutex);
            opener = injectedopener() ? injectedopener() : xdgopen;
        }
        // The captures are copies because the thread can outlive this call.
        std::thread([opener, target] {
            // An exception that left the thread function would end the program.
            try {
                const int status = opener(target);
                if (status == 3 || status == 4) plat::app::post([target] { getmisc()->runinstance("/view", target); });
            } catch (...) {
                swallowed();
            }
        }).detach();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
