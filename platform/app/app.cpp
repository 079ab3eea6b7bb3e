// The UI thread's event loop over one epoll set: an eventfd for posted work, a signalfd for the
// end-of-session signals, watched descriptors, the sockets' own registrations and millisecond
// timers. Sleeping in that one set costs a round one system call, where a poll() over the
// sockets' own set would cost two.
//
// Signals: SIGTERM, SIGHUP and SIGINT are blocked in the whole process by a static
// initialiser below, before main() and so before any thread exists; every thread inherits
// that mask (plat::sys::worker blocks them again around thread creation). They stay pending
// until the loop reads them from its signalfd, so no thread ever gets them asynchronously.
#include "platform/app/app.h"

#include "platform/sys/swallowed.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace plat::app {

namespace {

sigset_t sessionsignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

std::atomic<std::thread::id> uithread{};

struct blocksignalsatstart {
    blocksignalsatstart() {
        sigset_t set = sessionsignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        uithread.store(std::this_thread::get_id());
    }
} const blocksignals;

// The loop's clock; a test's replacement when set (UI thread only).
std::function<uint64_t()>& clocksource() {
    static auto* source = new std::function<uint64_t()>;
    return *source;
}

uint64_t nowms() {
    if (const auto& source = clocksource()) return source();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void report(const char* where) {
    std::fprintf(stderr, "tolvex: an exception escaped a %s handler on the UI thread\n", where);
}

template <class F> void guarded(const char* where, F&& f) {
    try {
        f();
    } catch (...) {
        plat::sys::swallowed(where);
        report(where);
    }
}

struct timer {
    uint64_t due = 0;
    uint64_t seq = 0;
    uint32_t period = 0;
    bool periodic = false;
    std::shared_ptr<std::function<void()>> fn;
};

struct watch {
    short events = 0;
    std::shared_ptr<fdhandler> handler;
    // A descriptor epoll refuses (a plain file): poll() would find it ready at once, so it is
    // reported ready every round.
    bool always = false;
};

// poll()'s bits and epoll's are the same for these.
constexpr uint32_t pollbits = EPOLLIN | EPOLLPRI | EPOLLOUT | EPOLLERR | EPOLLHUP;

struct prepoll {
    int id;
    bool last;
    std::shared_ptr<std::function<bool()>> fn;
};

// One loop for the process. Never destroyed: workers may still post while the process exits.
struct loop {
    int eventfd_ = -1;
    int signalfd_ = -1;
    int epollfd_ = -1;

    // Posted work. Posters hold the lock for one push_back; the UI thread only for a swap.
    std::mutex postlock;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void()>> spare; // UI thread only: keeps capacity between batches
    std::atomic<bool> signalled{false};

    std::atomic<bool> terminated{false};

    // synchronize() waiters sleep here; woken when their item ran or the loop is stopped.
    std::mutex syncmutex;
    std::condition_variable synccv;

    // UI thread only.
    std::map<int, timer> timers;
    using dueset = std::set<std::tuple<uint64_t, uint64_t, int>>;
    dueset due; // (due, seq, id)
    // Nodes taken out of due, reused by the next schedule: a timer that fires or moves on every
    // round allocates nothing.
    std::vector<dueset::node_type> sparenodes;
    uint64_t timerseq = 0;
    std::atomic<int> nexttimerid{1};
    // Timers set during one round of dispatching count from the same moment, so their order
    // follows their delays alone; outside a round the clock is read afresh.
    uint64_t roundnow = 0;
    int rounddepth = 0;
    uint64_t basenow() const { return rounddepth > 0 ? roundnow : nowms(); }

    std::map<int, watch> watches;
    int alwaysready = 0; // watches that epoll refused
    readinesshandler shared;

    std::vector<prepoll> prepolls;
    // Scratch vectors kept between rounds so that a round allocates nothing once warm.
    std::vector<std::pair<int, short>> readyspare;
    std::vector<readiness> sharedspare;
    std::vector<std::tuple<uint64_t, uint64_t, int>> firespare;
    std::atomic<int> nextprepollid{1};

    std::shared_ptr<std::function<void(int)>> sessionend;

    loop() {
        eventfd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        sigset_t set = sessionsignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        signalfd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        epollfd_ = epoll_create1(EPOLL_CLOEXEC);
        if (eventfd_ < 0 || signalfd_ < 0 || epollfd_ < 0) std::perror("tolvex: event loop descriptors");
        for (int fd : {eventfd_, signalfd_}) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = uint32_t(fd);
            epoll_ctl(epollfd_, EPOLL_CTL_ADD, fd, &e);
        }
    }

    void enroll(int fd, short events, std::shared_ptr<fdhandler> handler) {
        if (auto old = watches.find(fd); old != watches.end() && old->second.always) --alwaysready;
        auto [it, fresh] = watches.insert_or_assign(fd, watch{events, std::move(handler)});
        (void)fresh;
        epoll_event e{};
        e.events = uint32_t(uint16_t(events)) & pollbits;
        e.data.u64 = uint32_t(fd);
        if (epoll_ctl(epollfd_, EPOLL_CTL_ADD, fd, &e) == 0) return;
        if (errno == EEXIST && epoll_ctl(epollfd_, EPOLL_CTL_MOD, fd, &e) == 0) return;
        if (errno == EPERM) {
            it->second.always = true;
            ++alwaysready;
        }
    }

    void withdraw(int fd) {
        auto it = watches.find(fd);
        if (it == watches.end()) return;
        if (it->second.always)
            --alwaysready;
        else
            epoll_ctl(epollfd_, EPOLL_CTL_DEL, fd, nullptr);
        watches.erase(it);
    }

    void wake() {
        if (!signalled.exchange(true)) {
            uint64_t one = 1;
            ssize_t r;
            do {
                r = ::write(eventfd_, &one, sizeof one);
            } while (r < 0 && errno == EINTR);
        }
    }

    void runposted() {
        // Posters push before they set the flag, so with the flag clear everything pushed is
        // either taken already or on its way with its own wake-up: a round of a timer alone
        // costs no read and no lock.
        if (!signalled.load()) return;
        // Drain the eventfd before clearing the flag: a poster that finds the flag set relies
        // on a wake-up that is still unread or on its work being in the batch taken below.
        uint64_t count;
        while (::read(eventfd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        signalled.store(false);
        // A nested processmessages() inside a posted function finds spare empty and simply
        // works with a fresh vector; the outer batch stays untouched.
        std::vector<std::function<void()>> batch = std::move(spare);
        batch.clear();
        {
            std::lock_guard<std::mutex> g(postlock);
            if (posted.empty()) {
                spare = std::move(batch);
                return;
            }
            batch.swap(posted);
        }
        for (auto& fn : batch)
            guarded("posted", fn);
        batch.clear();
        if (batch.capacity() > spare.capacity()) spare = std::move(batch);
    }

    void schedule(int id, timer& t) {
        t.seq = ++timerseq;
        if (sparenodes.empty()) {
            due.emplace(t.due, t.seq, id);
            return;
        }
        dueset::node_type node = std::move(sparenodes.back());
        sparenodes.pop_back();
        node.value() = {t.due, t.seq, id};
        due.insert(std::move(node));
    }

    void unschedule(dueset::const_iterator at) {
        dueset::node_type node = due.extract(at);
        if (sparenodes.size() < 16) sparenodes.push_back(std::move(node));
    }

    void unschedule(int id, const timer& t) {
        const auto at = due.find({t.due, t.seq, id});
        if (at != due.end()) unschedule(at);
    }

    void addtimer(int id, uint32_t ms, bool periodic, std::function<void()> fn) {
        timer t;
        t.periodic = periodic;
        t.period = (periodic && ms == 0) ? 1 : ms; // a zero period would spin the loop
        t.due = basenow() + t.period;
        t.fn = std::make_shared<std::function<void()>>(std::move(fn));
        auto [it, fresh] = timers.insert_or_assign(id, std::move(t));
        (void)fresh;
        schedule(id, it->second);
    }

    void movetimer(int id, uint32_t ms) {
        auto it = timers.find(id);
        if (it == timers.end()) return;
        unschedule(id, it->second);
        it->second.due = nowms() + ms;
        schedule(id, it->second);
    }

    void removetimer(int id) {
        auto it = timers.find(id);
        if (it == timers.end()) return;
        unschedule(id, it->second);
        timers.erase(it);
    }

    void firetimers() {
        uint64_t now = roundnow;
        // Only what is due now fires in this round; timers set while firing wait for the next.
        std::vector<std::tuple<uint64_t, uint64_t, int>> fire = std::move(firespare);
        fire.clear();
        while (!due.empty() && std::get<0>(*due.begin()) <= now) {
            fire.push_back(*due.begin());
            unschedule(due.begin());
        }
        for (auto [when, seq, id] : fire) {
            auto it = timers.find(id);
            if (it == timers.end() || it->second.seq != seq) continue; // killed meanwhile
            std::shared_ptr<std::function<void()>> fn = it->second.fn;
            if (it->second.periodic) {
                uint64_t next = when + it->second.period;
                it->second.due = next > now ? next : now + it->second.period;
                schedule(id, it->second);
            } else {
                timers.erase(it);
            }
            guarded("timer", *fn);
        }
        if (fire.capacity() > firespare.capacity()) firespare = std::move(fire);
    }

    int nexttimeout() {
        if (due.empty()) return -1;
        uint64_t now = nowms();
        uint64_t when = std::get<0>(*due.begin());
        if (when <= now) return 0;
        uint64_t d = when - now;
        return d > 1000000 ? 1000000 : int(d);
    }

    void readsignals() {
        signalfd_siginfo info;
        for (;;) {
            ssize_t r = ::read(signalfd_, &info, sizeof info);
            if (r < 0 && errno == EINTR) continue;
            if (r != ssize_t(sizeof info)) break;
            auto handler = sessionend;
            if (handler && *handler)
                guarded("session end", [&] { (*handler)(int(info.ssi_signo)); });
            else
                stop();
        }
    }

    void stop() {
        terminated.store(true);
        { std::lock_guard<std::mutex> g(syncmutex); }
        synccv.notify_all();
        wake();
    }

    // One round: wait (when asked) until something is ready, then dispatch what is.
    void dispatch(bool wait) {
        bool hookwork = false;
        for (size_t i = 0; i < prepolls.size(); ++i) { // a hook may remove hooks
            auto fn = prepolls[i].fn;
            guarded("pre-poll", [&] { hookwork = (*fn)() || hookwork; });
        }
        int timeout = 0;
        if (wait && !hookwork && alwaysready == 0 && !terminated.load()) timeout = nexttimeout();
        epoll_event events[64];
        int n = epoll_wait(epollfd_, events, 64, timeout);
        if (n < 0 && errno != EINTR) std::perror("tolvex: epoll_wait");
        roundnow = nowms();
        ++rounddepth;
        if (n > 0 || alwaysready > 0) {
            // Copy out: handlers may watch and unwatch while we walk.
            std::vector<std::pair<int, short>> ready = std::move(readyspare);
            std::vector<readiness> theirs = std::move(sharedspare);
            ready.clear();
            theirs.clear();
            bool signals = false;
            for (int i = 0; i < n; ++i) {
                const uint64_t tag = events[i].data.u64;
                if ((tag >> 32) != 0)
                    theirs.push_back({tag, events[i].events});
                else if (int(tag) == signalfd_)
                    signals = true;
                else if (int(tag) != eventfd_)
                    ready.emplace_back(int(tag), short(events[i].events & pollbits));
            }
            if (alwaysready > 0)
                for (const auto& [fd, w] : watches)
                    if (w.always) ready.emplace_back(fd, short(w.events & (POLLIN | POLLOUT)));
            for (const auto& r : ready) {
                // Plain names: clang 14 refuses lambdas that capture structured bindings.
                const int fd = r.first;
                const short revents = r.second;
                auto it = watches.find(fd);
                if (it == watches.end()) continue;
                auto handler = it->second.handler;
                guarded("descriptor", [&] { (*handler)(fd, revents); });
            }
            if (!theirs.empty() && shared) {
                const readinesshandler handler = shared;
                guarded("descriptor", [&] { handler(theirs.data(), int(theirs.size())); });
            }
            if (ready.capacity() > readyspare.capacity()) readyspare = std::move(ready);
            if (theirs.capacity() > sharedspare.capacity()) sharedspare = std::move(theirs);
            if (signals) readsignals();
        }
        runposted();
        firetimers();
        --rounddepth;
    }
};

loop& L() {
    static loop* l = new loop;
    return *l;
}

void onui(std::function<void()> fn) {
    if (isuithread())
        fn();
    else
        post(std::move(fn));
}

} // namespace

void run() {
    loop& l = L();
    uithread.store(std::this_thread::get_id());
    while (!l.terminated.load())
        l.dispatch(true);
}

void terminate() {
    L().stop();
}

bool terminated() {
    return L().terminated.load();
}

void reset() {
    L().terminated.store(false);
}

void processmessages() {
    loop& l = L();
    l.dispatch(false);
}

void waitmessages() {
    loop& l = L();
    l.dispatch(true);
}

void post(std::function<void()> fn) {
    loop& l = L();
    {
        std::lock_guard<std::mutex> g(l.postlock);
        l.posted.push_back(std::move(fn));
    }
    l.wake();
}

namespace {
struct syncitem {
    enum : int { pending, running, done, cancelled };
    std::atomic<int> state{pending};
    const std::function<void()>* fn = nullptr;
};
} // namespace

bool synchronize(const std::function<void()>& fn) {
    if (isuithread()) {
        guarded("synchronized", fn);
        return true;
    }
    loop& l = L();
    if (l.terminated.load()) return false;
    auto item = std::make_shared<syncitem>();
    item->fn = &fn;
    post([item, &l] {
        int expected = syncitem::pending;
        if (!item->state.compare_exchange_strong(expected, syncitem::running)) return; // waiter gave up
        guarded("synchronized", *item->fn);
        {
            std::lock_guard<std::mutex> g(l.syncmutex);
            item->state.store(syncitem::done);
        }
        l.synccv.notify_all();
    });
    std::unique_lock<std::mutex> lk(l.syncmutex);
    for (;;) {
        if (item->state.load() == syncitem::done) return true;
        if (l.terminated.load()) {
            int expected = syncitem::pending;
            if (item->state.compare_exchange_strong(expected, syncitem::cancelled)) return false;
            if (expected == syncitem::done) return true;
            // Running right now: it finishes and wakes us.
        }
        l.synccv.wait(lk);
    }
}

bool isuithread() {
    return uithread.load() == std::this_thread::get_id();
}

void watchfd(int fd, short events, fdhandler handler) {
    if (fd < 0) return;
    onui([fd, events, h = std::move(handler)]() mutable {
        L().enroll(fd, events, std::make_shared<fdhandler>(std::move(h)));
    });
}

void unwatchfd(int fd) {
    onui([fd] { L().withdraw(fd); });
}

int sharedepoll(readinesshandler handler) {
    loop& l = L();
    onui([h = std::move(handler)]() mutable { L().shared = std::move(h); });
    return l.epollfd_;
}

int settimer(uint32_t ms, bool periodic, std::function<void()> fn) {
    loop& l = L();
    int id = l.nexttimerid.fetch_add(1);
    onui([id, ms, periodic, f = std::move(fn)]() mutable { L().addtimer(id, ms, periodic, std::move(f)); });
    return id;
}

void killtimer(int id) {
    onui([id] { L().removetimer(id); });
}

void retimer(int id, uint32_t ms) {
    onui([id, ms] { L().movetimer(id, ms); });
}

int timerwait() {
    return L().nexttimeout();
}

void setclocksource(std::function<uint64_t()> source) {
    clocksource() = std::move(source);
}

void setsessionendhandler(std::function<void(int signo)> handler) {
    onui([h = std::move(handler)]() mutable {
        L().sessionend = std::make_shared<std::function<void(int)>>(std::move(h));
    });
}

int addprepollhook(std::function<bool()> hook, bool last) {
    loop& l = L();
    int id = l.nextprepollid.fetch_add(1);
    onui([id, last, h = std::move(hook)]() mutable {
        auto& v = L().prepolls;
        auto at = last ? v.end() : std::find_if(v.begin(), v.end(), [](const prepoll& p) { return p.last; });
        v.insert(at, {id, last, std::make_shared<std::function<bool()>>(std::move(h))});
    });
    return id;
}

void removeprepollhook(int id) {
    onui([id] {
        auto& v = L().prepolls;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->id == id) {
                v.erase(it);
                break;
            }
    });
}

loopmark markloop() {
    loop& l = L();
    return {l.nexttimerid.load(), l.nextprepollid.load(), l.sessionend};
}

void restoreloop(const loopmark& mark) {
    loop& l = L();
    std::vector<int> added;
    for (const auto& entry : l.timers)
        if (entry.first >= mark.timer) added.push_back(entry.first);
    for (int id : added)
        l.removetimer(id);
    std::erase_if(l.prepolls, [&mark](const prepoll& p) { return p.id >= mark.hook; });
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> g(l.postlock);
        dropped.swap(l.posted);
    }
    l.sessionend = mark.sessionend;
    l.terminated.store(false);
}

void blocksessionsignals() {
    sigset_t set = sessionsignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace plat::app
