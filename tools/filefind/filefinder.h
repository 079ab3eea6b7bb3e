// The file search engine: finds files below a folder by name masks and size without a worker
// thread. A 250 ms timer callback on the user-interface thread scans a bounded number of entries
// per call, more the longer the user has been idle. Settings and results live in two text files
// of the storage folder and survive between runs.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/objectex.h"
#include "platform/sys/find.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tfilefinder : public tobjectex {
public:
    static constexpr int maxresults = 50000;
    static constexpr int queuegrowstep = 20000;
    static constexpr int64_t timerinterval = 250; // ms
    // A work step also ends after this long, for slow or network media.
    static constexpr int64_t steptimelimit = 20; // ms
    // Results files bigger than this are read only this far.
    static constexpr int64_t resultsfilecap = int64_t(64) << 20;

    explicit tfilefinder(int number);
    ~tfilefinder() override;
    static tfilefinder* create(int number);
    void destroy();

    void start();
    void stop();
    bool isrunning() const { return running; }
    void setdragfile(const std::string& name);
    void setfolder(const std::string& path);
    void setsize(int32_t n);
    void setsizescope(int32_t n);
    void setmask(const std::string& text);
    int resultcount() const { return results.count(); }
    int queuecount() const { return queue.count() - queuehead; }
    int progress() const;
    int throttle() const;
    void touch() { settingssignature.clear(); }
    std::string resultsfile();
    std::string settingsfile();

    void normalise();
    void load();
    void save();
    void ontimer(tobjectex* sender);
    void workstep();
    // The throttle for an idle time in ms.
    static int throttlefor(int64_t idlems);
    // The program switch's argument as a search folder, in the system's form.
    static std::string switchfolder();

    // Fields, in the designed order.
    plat::sys::finder searchrecord;
    bool folderopen = false;
    bool handleopen = false;
    bool restartrequested = false;
    bool running = false;
    bool subfolders = true;
    int32_t number = 0;
    int32_t timer = 0;
    std::string dragfile;
    std::string currentfolder;
    std::string folder;
    std::string mask = "*";
    std::string emask;
    std::string settingssignature;
    std::string seenstoragefolder, storagefolder;
    int32_t size = 0;
    int32_t sizescope = 500;
    int64_t foldersfound = 0, filesexamined = 0; // fixed point
    tdynamicstring results;
    tdynamicstring queue;

    // Where idle time (ms), the clock (ms) and the one message come from; tests replace them.
    std::function<int64_t()> idlesource;
    std::function<int64_t()> clocksource;
    std::function<void(const std::string&)> onmessage;
    // What the last work step did, for statistics and tests.
    int lastentries = 0, lastfolders = 0;

private:
    std::string signature() const;
    void closesearch();
    void reset();
    std::string filename(const std::string& extension);
    // Taken from the queue's front; the list is compacted now and then.
    int queuehead = 0;
    bool destroyed_ = false;
};

} // namespace tolvex
