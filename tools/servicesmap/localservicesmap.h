// The local services map: collects the web services that program instances on the local
// network announce (a record every five seconds after its "LSMnode:" ping reached them, gone
// five minutes after the last one) and serves them, grouped by category, as one page to
// browsers on the local network through its managed server. A page viewer shows its status.
#pragma once

#include "net/server/clientremote.h"
#include "tools/pages/toolpage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tmanagedserver;
class tudpbasic;
class tvirtuallink;

class tlocalservicesmap : public ttoolpage {
public:
    static constexpr int maxentries = 5000;
    static constexpr int64_t lifetime = 300000; // ms a record lives without renewal
    static constexpr uint16_t discoveryport = 21998;

    // The page with its own tab on the form's page set, its settings from the slot on.
    tlocalservicesmap(tvirtualform* owner, int slot);
    ~tlocalservicesmap() override;
    static tlocalservicesmap* create(tvirtualform* form, int slot);

    // Fields, in the designed order (one entry is item i of each list).
    std::vector<std::string> versions, categories, addresses, labels;
    std::vector<uint32_t> hostaddresses; // 0 marks a free entry
    std::vector<int64_t> expiries;       // tick-clock ms
    bool changed = false;
    std::string backgroundimage;
    std::string pagetext;
    tmanagedserver* managed = nullptr;
    tudpbasic* receiver = nullptr;
    tvirtuallink* weblink = nullptr;
    int32_t pinghost = 0;
    uint16_t pingport = discoveryport; // where pings go; tests move it

    int count() const { return int(hostaddresses.size()); }
    // Stores or renews one service record; false when it was ignored or found no room.
    bool addrecord(const std::string& record);
    void onreceive(tudpbasic* channel, uint32_t address, bool unparsed, bool acknowledge, const std::string& datagram,
                   uint16_t port);
    void webrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    void buildpage(std::string& text);
    void servicelist(std::string& text);
    void showstatus();
    // The status page as showstatus builds it.
    std::string statuspage();
    void tick() override;
    void refresh();
    void accesstext(std::string& text);
    void onbutton(tobjectex* link) override;
    void settingsnotify(int phase) override;
};

} // namespace tolvex
