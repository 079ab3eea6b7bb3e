// The server information block made by the keyword "PANELSERVER": the address, state, hits,
// traffic and connections of one HTTP server, with links to its logs, refreshed every second.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <string>

namespace tolvex {

class tserverbasic;
class tvirtualrows;
class tvirtuallink;

class tvirtualpanelserver : public tvirtualpage {
public:
    // An empty caption titles the block "Server Information".
    tvirtualpanelserver(tvirtualform* owner, const std::string& caption);

    // Fields, in the designed order.
    tvirtualcontrol* title = nullptr;
    tvirtualrows* rows = nullptr;
    tserverbasic* object = nullptr; // not owned
    tvirtuallink* trafficlink = nullptr;
    tvirtuallink* bannedlink = nullptr;
    tvirtuallink* loglink = nullptr;
    tvirtuallink* alllogslink = nullptr;
    bool blink = false;
    std::string portwarning;

    // Nothing when this server is attached already.
    void attach(tserverbasic* server);
    void refresh();
    void tick() override;
    void onlink(tobjectex* link);
    // The lines refresh shows next (without flipping the blink).
    std::string linestext();
};

} // namespace tolvex
