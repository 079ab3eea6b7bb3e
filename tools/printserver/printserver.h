// The print server: turns this computer's printers into virtual printers for the local
// network. It announces each local printer over UDP, takes print jobs over HTTP (a print
// request or a picture uploaded through its web panel page), keeps each job as a file in the
// job folder and prints one queued job a second on the local printers.
#pragma once

#include "net/server/clientremote.h"
#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tserverbasic;
class tudpbasic;
class tvirtuallink;

class tprintserver : public ttoolpage {
public:
    static constexpr const char* jobextension = ".printjob";
    // Bounds of the queue: a full folder takes no more jobs.
    static constexpr int maxpending = 100;
    static constexpr int64_t maxfolderbytes = int64_t(1) << 30;
    static constexpr int maxcopies = 100;
    static constexpr int32_t minbodylimit = 16 * 1024 * 1024;
    static constexpr int hostspertick = 10;

    tprintserver(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tprintserver() override;
    static tprintserver* create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot);
    void destroy();

    // Fields, in the designed order.
    tudpbasic* notifier = nullptr;
    tserverbasic* server = nullptr;
    std::vector<std::string> joblist; // job file names, oldest first
    int32_t announcementhost = 0;
    tvirtuallink *pausebutton = nullptr, *deletelink = nullptr, *weblink = nullptr, *folderlink = nullptr;
    int64_t jobsprinted = 0; // fixed point
    // Where announcements go; tests move it.
    uint16_t announceport = 22000;
    // Jobs that failed to load or print, and the last failure's text.
    int64_t jobsfailed = 0;
    std::string lasterror;

    void jobfolder(std::string& folder) const;
    void joblisttext(std::string& text) const;
    void readjobs();
    void request(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    void processjob();
    void announce();
    void showstatus();
    std::string statuspage();
    void tick() override;
    void deletejobs();
    void onbutton(tobjectex* control) override;
    bool paused() const;

    // The panel page for the requested name with an optional message (markup already).
    std::string panelpage(const std::string& name, const std::string& message);
    // The largest request body: a 24-bit bitmap of the largest local page and room for the
    // header lines, at least the default.
    int32_t bodylimit() const;
    // A free job file name for the options, copies and printer; empty when the queue is full.
    std::string newjobname(const std::string& options, int copies, int printer, int64_t bytes);
    // Options, copies and printer number of a job file name, each clamped.
    static void splitjobname(const std::string& name, bool& greyscale, bool& smooth, bool& stretch, int& orientation,
                             int& copies, int& printer);

private:
    bool storejob(const std::string& name, std::string& data, std::string& error);
};

} // namespace tolvex
