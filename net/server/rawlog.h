// The one server log service of the process: access lines of every served request, lines of
// refused clients and a per-address traffic report. Lines collect in two growing buffers and
// go to their files in one append each at most every 10 s (and at the end); the files are named
// by the running program's title, the port and the day, and roll over into numbered files.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>

namespace tolvex {

class trawlog : public trootobject {
public:
    static constexpr int64_t rolloverlimit = 2000000000; // bytes

    trawlog();
    ~trawlog() override;
    void create() override;

    // The access line of one served request and, when due, its header dump. start is a tick
    // clock reading, bodybytes the reply body bytes sent (fixed point), peer the connection's
    // peer address and status the result the connection decided.
    void logrequest(const std::string& request, const std::string& reply, int64_t start, int64_t bodybytes,
                    uint32_t peer, int32_t status);
    // One access line (bytes fixed point, negative writes "-"; time a local date-time) and,
    // when due, the header dump of the request text.
    void logline(uint32_t client, const std::string& requestline, const std::string& request,
                 const std::string& comment, const std::string& agent, const std::string& referrer, int64_t bytes,
                 int32_t status, double time);
    void logbanned(uint32_t client, int32_t hits, int64_t bytes, int32_t errors);
    // One access-log line, CR and LF made blanks (an empty text is an empty line).
    void writeline(const std::string& text);
    void flush();
    void tick(tobjectex* sender = nullptr);

    std::string logfolder();
    std::string basename();
    std::string accesslogname();
    std::string bannedlogname();
    std::string trafficlogname();

    bool hasaccesslog() { return exists(accesslogfile_, accesschecked_, accessexists_); }
    bool hasbannedlog() { return exists(bannedlogfile_, bannedchecked_, bannedexists_); }
    bool hastrafficlog() { return exists(trafficlogfile_, trafficchecked_, trafficexists_); }
    void viewaccesslog();
    void openbannedlog();
    void opentrafficlog();
    void openlogfolder();

    const std::string& accesslogfile() const { return accesslogfile_; }
    const std::string& bannedlogfile() const { return bannedlogfile_; }
    const std::string& trafficlogfile() const { return trafficlogfile_; }
    // The lines waiting for the next flush.
    std::string pendingaccess() const { return accessbuffer_.substr(0, accesslength_); }
    std::string pendingbanned() const { return bannedbuffer_.substr(0, bannedlength_); }

    // "[dd/Mon/yyyy:hh:mm:ss zone" without the brackets, local time with its offset from UTC.
    static std::string logtime(double time);
    // Authorization and Proxy-Authorization values made "[redacted]".
    static std::string redacted(const std::string& request);

    // The owner's settings.
    bool recordlines = true;
    int64_t flushperiod;
    bool dumpfailedheaders = false;
    bool bannedlogenabled = true;
    bool trafficreportenabled = true;
    int32_t port = 0;
    uint8_t foldermode = 0;

private:
    bool exists(const std::string& file, int64_t& checked, bool& answer);
    void dumpheader(const std::string& request);
    bool maywritefiles() const;

    int64_t accesschecked_, bannedchecked_, trafficchecked_;
    int64_t lastflush_;
    int accesslength_ = 0, bannedlength_ = 0;
    int timer_ = 0;
    std::string trafficlogfile_, bannedlogfile_, accesslogfile_;
    std::string accessbuffer_, bannedbuffer_;
    bool accessexists_ = false, bannedexists_ = false, trafficexists_ = false;
};

} // namespace tolvex
