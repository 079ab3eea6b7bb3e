/*
 * Searches a folder tree for files by name mask and size, in small steps on a timer so that the
 * program stays responsive. start() only sets flags; ontimer() then sees the cleared signature,
 * resets the queue to the start folder and calls workstep(), which lists queued folders and queues
 * their subfolders. Matches gather in results, and stop() saves them with the settings. An open
 * listing is carried from step to step in searchrecord and folderopen, so whatever ends a scan
 * must go through closesearch().
 */
#include "tools/filefind/filefinder.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "toolkit/errorbox.h"

#include <algorithm>

namespace tolvex {

namespace {

// A line break cannot stand in the results file's one path a line, and a backslash would read
// as a folder separator of the path.
bool unlistable(const std::string& name) {
    return name.find_first_of("\r\n\\") != std::string::npos;
}

// Fits a 64-bit file size into the int32 size field: 3,000,000,000 gives 2,147,483,647, and a
// negative value gives 0.
int32_t clampedint(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX));
}

} // namespace

// load() runs before a storage folder is given, so here it only sets the defaults and any folder
// from the switch argument. The timer comes last, once the fields it uses are set.
tfilefinder::tfilefinder(int n) : number(n) {
    idlesource = [] {
        tpg* pg = runningpg();
        return pg != nullptr ? pg->idletime() / msfixed : 0;
    };
    clocksource = [] { return tickms() / msfixed; };
    onmessage = [](const std::string& text) { showerror(text); };
    folder = windowsdrive();
    queue.setgrowstep(queuegrowstep);
    load();
    if (tmt* timers = gettimers())
        timer = timers->addtimer(true, notifyof<&tfilefinder::ontimer>(this), timerinterval * msfixed);
}

tfilefinder::~tfilefinder() {
    destroy();
}

tfilefinder* tfilefinder::create(int n) {
    return new tfilefinder(n);
}

// The flag lets this be called ahead of the destructor, whose own call then does nothing. The
// timer is removed before the lists are cleared.
void tfilefinder::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The service is not made again for this while the program shuts down.
    if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
    timer = 0;
    closesearch();
    results.clear();
    queue.clear();
    queuehead = 0;
}

void tfilefinder::closesearch() {
    searchrecord.close();
    folderopen = false;
    handleopen = false;
}

// Clearing the signature makes ontimer() see a change even when no setting differs, and that is
// where the requested reset takes place.
void tfilefinder::start() {
    settingssignature.clear();
    running = true;
    restartrequested = true;
}

// Also called by workstep() when the queue runs out or the results are full. When nothing runs it
// returns before saving.
void tfilefinder::stop() {
    if (!running) return;
    closesearch();
    running = false;
    restartrequested = false;
    currentfolder.clear();
    save();
}

void tfilefinder::setdragfile(const std::string& name) {
    dragfile = name;
    normalise();
}

void tfilefinder::setfolder(const std::string& path) {
    folder = path;
    normalise();
}

void tfilefinder::setsize(int32_t n) {
    size = n;
    normalise();
}

void tfilefinder::setsizescope(int32_t n) {
    sizescope = n;
    normalise();
}

void tfilefinder::setmask(const std::string& text) {
    mask = text;
    normalise();
}

// While a drag file is set, its size replaces the size field, so a number set by hand holds only
// once dragfile is empty.
void tfilefinder::normalise() {
    folder = addbackslash(folder.empty() ? windowsdrive() : folder);
    if (!dragfile.empty()) size = clampedint(sizeoffile(dragfile));
    size = std::max(size, 0);
    sizescope = std::max(sizescope, 0);
    if (mask.empty()) mask = "*";
}

std::string tfilefinder::switchfolder() {
    return addbackslash(switchargumentpath());
}

// With 30 folders found and 10 waiting this gives 3000 / 40 = 75. The lower bound of 1 prevents a
// division by zero before any folder is found.
int tfilefinder::progress() const {
    if (!running) return 100;
    const int64_t found = foldersfound / msfixed;
    const int64_t all = std::max<int64_t>(found + queuecount(), 1);
    return int(std::clamp<int64_t>(found * 100 / all, 0, 100));
}

// Rises evenly from 10 to 100 over 30 seconds of idle time: 15000 ms gives 10 + 45 = 55.
int tfilefinder::throttlefor(int64_t idlems) {
    idlems = std::min<int64_t>(idlems, 30000);
    if (idlems < 1) return 10;
    return int(std::clamp<int64_t>(10 + idlems * 90 / 30000, 10, 100));
}

int tfilefinder::throttle() const {
    try {
        return throttlefor(idlesource ? idlesource() : 0);
    } catch (...) {
        swallowed();
        return 10;
    }
}

// Gives an empty name without a storage folder, and otherwise may create that folder. Engines with
// the same number share their files.
std::string tfilefinder::filename(const std::string& extension) {
    if (storagefolder.empty()) return {};
    ensurefolderifwritable(storagefolder);
    return addbackslash(storagefolder) + programname + "__file-find__" + std::to_string(number) + "." + extension;
}

std::string tfilefinder::resultsfile() {
    return filename("txt");
}

std::string tfilefinder::settingsfile() {
    return filename("ini");
}

void tfilefinder::load() {
    try {
        tio* io = getio();
        std::string ini;
        if (datawritable && io != nullptr && !storagefolder.empty()) {
            std::string data, error;
            int64_t filesize = 0, position = 0;
            double when = 0;
            if (io->loadfilepart(resultsfile(), data, error, filesize, position, resultsfilecap, when)) {
                // One path a line; at most the cap of lines is taken.
                results.clear();
                size_t at = 0;
                while (at < data.size() && results.count() < maxresults) {
                    size_t end = data.find_first_of("\r\n", at);
                    if (end == std::string::npos) end = data.size();
                    if (end > at) results.setitem(results.count(), data.substr(at, end - at));
                    at = end + 1;
                }
            }
            std::string err;
            int64_t inisize = 0;
            position = 0;
            if (!io->loadfilepart(settingsfile(), ini, err, inisize, position, 1 << 20, when)) ini.clear();
        }
        tdynamictext values;
        // The defaults stand in front of the file's text, so a missing or unreadable file leaves
        // them in force.
        values.settext("subfolders: 1\r\nfolder: " + windowsdrive() + "\r\nsizescope: 500\r\n" + ini);
        subfolders = values.get("subfolders") != "0";
        dragfile = fromportablepath(values.get("dragfile"));
        folder = fromportablepath(values.get("folder"));
        size = values.getint("size");
        sizescope = values.getint("sizescope");
        mask = values.get("mask");
        emask = values.get("emask");
        if (!switchargument.empty()) folder = switchfolder();
        normalise();
    } catch (...) {
        swallowed();
    }
}

void tfilefinder::save() {
    try {
        tio* io = getio();
        if (!datawritable || io == nullptr || storagefolder.empty()) return;
        std::string data = results.gettext(), error;
        io->savefile(resultsfile(), data, error);
        tdynamictext values;
        values.set("dragfile", toportablepath(dragfile));
        values.set("folder", toportablepath(folder));
        values.setint("size", size);
        values.setint("sizescope", sizescope);
        values.set("mask", mask);
        values.set("emask", emask);
        values.setbool("subfolders", subfolders);
        std::string ini = values.gettext();
        io->savefile(settingsfile(), ini, error);
    } catch (...) {
        swallowed();
    }
}

std::string tfilefinder::signature() const {
    // The separator keeps neighbouring fields apart: masks "a" and "bc" must not read the same as
    // "ab" and "c".
    const char sep = '\x01';
    return std::string(subfolders ? "1" : "0") + sep + mask + sep + emask + sep + std::to_string(size) + sep +
           std::to_string(sizescope) + sep + folder + sep + dragfile;
}

// The open listing has to be closed, or the next step would go on with a folder of the former
// scan.
void tfilefinder::reset() {
    closesearch();
    foldersfound = 0;
    filesexamined = 0;
    restartrequested = false;
    results.clear();
    queue.clear();
    queuehead = 0;
    queue.setitem(0, folder);
}

void tfilefinder::ontimer(tobjectex*) {
    try {
        if (storagefolder != seenstoragefolder) {
            seenstoragefolder = storagefolder;
            load();
            // The loaded values count as already seen, so they are not written straight back.
            settingssignature = signature();
        }
        const std::string now = signature();
        if (now != settingssignature) {
            // A changed setting alone is only saved; the queue is rebuilt just when start() asked
            // for it.
            if (restartrequested) reset();
            save();
            settingssignature = now;
        }
        if (running) {
            workstep();
            if (tpg* pg = runningpg()) pg->showactivity();
        }
    } catch (...) {
        swallowed();
    }
}

// The throttle sets the budget: at 10 a step makes at most 500 passes and closes at most 50
// folders, at 100 it is 5000 and 500. An unfinished folder stays open for the next step.
void tfilefinder::workstep() {
    const int t = throttle();
    const int64_t began = clocksource ? clocksource() : 0;
    int closed = 0;
    lastentries = 0;
    lastfolders = 0;
    plat::sys::findentry entry;
    for (int i = 0; i < 50 * t; ++i) {
        // The clock is read now and then: a slow medium must not hold the interface.
        if ((i & 15) == 15 && clocksource && clocksource() - began >= steptimelimit) break;
        bool have = false;
        if (!folderopen) {
            // Set before the listing is tried: a folder that is skipped or cannot be listed leaves
            // have false and is closed below like one that has ended.
            folderopen = true;
            if (queuecount() <= 0) {
                stop();
                return;
            }
            currentfolder = queue.item(queuehead);
            queue.setitem(queuehead, {});
            ++queuehead;
            // Used entries are dropped in bulk, once they make up at least half of the queue, so
            // the remaining ones are not moved for each folder.
            if (queuehead >= queuegrowstep && queuehead * 2 >= queue.count()) {
                queue.deleterange(0, queuehead);
                queuehead = 0;
            }
            if (!plat::sys::onpseudofilesystem(currentfolder)) {
                have = searchrecord.first(currentfolder + "*", 0xFFFFFFFFu, entry);
                handleopen = have;
            }
        } else {
            have = searchrecord.next(entry);
        }
        ++lastentries;
        if (!have) {
            closesearch();
            ++lastfolders;
            if (++closed >= t * 5) return;
            continue;
        }
        const bool isfolder = (entry.attributes & plat::sys::attrfolder) != 0;
        if (!isfolder) {
            filesexamined += msfixed;
            if (unlistable(entry.name) || !matchmasks(entry.name, mask)) continue;
            if (!emask.empty() && matchmasks(entry.name, emask)) continue;
            // Both ends count: size 1000 with a leeway of 500 accepts 500 to 1500 bytes. The
            // 64-bit sum cannot overflow near the int32 limit.
            if (size != 0 && (entry.size < int64_t(size) - sizescope || entry.size > int64_t(size) + sizescope))
                continue;
            results.setitem(results.count(), currentfolder + entry.name);
            if (results.count() >= maxresults) {
                // Stopping first means the results are saved before the message handler runs.
                stop();
                if (onmessage) onmessage("Found too many results");
                return;
            }
        } else if (subfolders && !entry.link && !unlistable(entry.name) && entry.name != "." && entry.name != "..") {
            // A link to a folder is never queued, so no loop can form.
            queue.setitem(queue.count(), currentfolder + entry.name + "\\");
            foldersfound += msfixed;
        }
    }
}

} // namespace tolvex
