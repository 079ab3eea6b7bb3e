// Two instances meet through two kinds of file: the message file, through which an instance
// started linked to a host hands it a request, and the active marker, which a single-instance
// program holds while it runs.
#include "core/services/shellservices.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "core/services/messagepages.h"
#include "core/services/catalogue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvex {

namespace {

constexpr int pollwait = 250;     // ms between the sender's looks at the target
constexpr int pollcount = 120;    // 30 s in all
constexpr int64_t maxmessage = 1024 * 1024;

// Only "host." + digits + ".tmp": the host address names a file in the temporary folder and
// nothing else.
bool isplainhostaddress(const std::string& address) {
    const std::string head = "host.", tail = ".tmp";
    if (address.size() <= head.size() + tail.size() || address.size() > 64) return false;
    if (address.compare(0, head.size(), head) != 0) return false;
    if (address.compare(address.size() - tail.size(), tail.size(), tail) != 0) return false;
    for (size_t i = head.size(); i < address.size() - tail.size(); ++i)
        if (address[i] < '0' || address[i] > '9') return false;
    return true;
}

// At most the first megabyte of the file; false when it cannot be opened.
bool readcapped(const std::string& filename, std::string& text) {
    text.clear();
    plat::sys::file f;
    for (int tries = 0; tries <= 5; ++tries) {
        if (f.open(filename, plat::sys::openmode::read)) break;
        if (plat::sys::lasterror() != plat::sys::syserror::inuse) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!f.isopen()) return false;
    const int64_t size = f.size();
    text.resize(size_t(std::clamp<int64_t>(size, 0, maxmessage)));
    const int64_t got = text.empty() ? 0 : f.read(text.data(), int64_t(text.size()));
    text.resize(size_t(std::max<int64_t>(got, 0)));
    return got >= 0;
}

} // namespace

bool tpg::islinked() const {
    return !hostlink.empty();
}

void tpg::setsleeper(std::function<void(int)> sleeper) {
    sleeper_ = std::move(sleeper);
}

bool tpg::sendtohost(const std::string& text, bool showerrors) {
    if (!islinked()) return false;
    std::string error;
    bool taken = false;
    std::string own;
    try {
        if (!isplainhostaddress(hostlink)) {
            error = "Task failed";
        } else {
            const std::string target = tempfolder() + hostlink;
            // The request goes under a name of its own first, then takes the target's name in
            // one step that fails while another request waits there: no request replaces
            // another, and the sender can tell its own from anyone else's.
            own = target + "." + std::to_string(plat::sys::currentprocessid()) + ".send";
            std::string data = text, saveerror;
            if (!getio()->savefile(own, data, saveerror)) {
                error = "Task failed";
                own.clear();
            } else {
                bool published = false;
                for (int waits = 0;; ++waits) {
                    if (!published)
                        published = plat::sys::linkfile(own, target);
                    else if (!plat::sys::samefile(target, own)) {
                        taken = true;
                        break;
                    }
                    if (waits == pollcount) break;
                    if (sleeper_)
                        sleeper_(pollwait);
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(pollwait));
                }
                // Withdraw only our own request, never one another sender published since.
                if (!taken && published && plat::sys::samefile(target, own)) erasefilewait(target, 5000);
                if (!taken) error = "Host did not respond";
            }
        }
    } catch (...) {
        swallowed();
        taken = false;
        if (error.empty()) error = "Task failed";
    }
    if (!own.empty()) erasefilewait(own, 5000);
    if (!taken && showerrors) {
        try {
            showerrorpage(escapemarkup(error));
        } catch (...) {
            swallowed();
        }
    }
    return taken;
}

std::string tpg::messagefilename() const {
    return tempfolder() + "host." + std::to_string(apphandle) + ".tmp";
}

void tpg::sethostreceiver(hostreceiver receiver) {
    try {
        erasefilewait(messagefilename(), 5000);
    } catch (...) {
        swallowed();
    }
    receiver_ = std::move(receiver);
}

bool tpg::hasmessage() {
    try {
        return plat::sys::fileexists(messagefilename());
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tpg::receivemessage() {
    bool read = false;
    try {
        const int64_t now = tickms();
        if (hasmessage()) {
            const std::string name = messagefilename();
            std::string text;
            read = readcapped(name, text);
            // Its going tells the sender the request was taken, also when it did not read.
            erasefilewait(name, 5000);
            if (read) {
                lastmessagetime = now;
                if (receiver_) receiver_(nullptr, text);
            }
        }
        const bool idle = now - lastmessagetime > 10000 * msfixed;
        nextpolltime = now + (idle ? 1000 : 200) * msfixed;
    } catch (...) {
        swallowed();
    }
    return read;
}

std::string tpg::activemarkername() {
    const std::string name = catalogue::programname(activeswitch);
    const std::string switchpart = name.empty() ? "" : ".switch-" + name;
    std::string folder;
    if (datawritable && makerfoldercreate("System\\Critical\\Active\\", true, folder))
        return folder + programname + switchpart;
    return makertempfolder() + dashfilename(exename) + switchpart + ".active";
}

bool tpg::takeactivemarker() {
    try {
        const std::string name = activemarkername();
        activemarker_.reset();
        // Opened in place, never deleted first: on this system a file another instance holds
        // open can still be deleted, and then both would run. A name that another start
        // replaced between the open and the look is tried once more.
        for (int tries = 0; tries < 2; ++tries) {
            if (plat::sys::issymboliclink(name)) plat::sys::deletefile(name);
            auto marker = std::make_unique<plat::sys::file>();
            if (!marker->openprivate(name, plat::sys::sharemode::exclusive)) return true;
            if (marker->isnamed(name)) {
                activemarker_ = std::move(marker);
                return false;
            }
        }
    } catch (...) {
        swallowed();
    }
    return true;
}

void tpg::releaseactivemarker() {
    if (!activemarker_) return;
    try {
        // Deleted while still held, so no other start can take the name in between and lose it.
        const std::string name = activemarkername();
        if (activemarker_->isnamed(name)) plat::sys::deletefile(name);
    } catch (...) {
        swallowed();
    }
    activemarker_.reset();
}

} // namespace tolvex
