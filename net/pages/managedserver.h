// The managed server page: a settings page that owns one HTTP server, binds 22 settings slots
// from its sysptr (port, Basic authorisation, logs, flow limits, four request filters, MIME
// types), applies them to the server and the process-wide network services, and stands in
// front of its owner's request handler with the filters and the authorisation check.
#pragma once

#include "net/server/clientremote.h"
#include "toolkit/pages/managed.h"

#include <array>
#include <functional>
#include <string>

namespace tolvex {

class tsecurityfilter;
class tserverbasic;
class tvirtualpages;

class tmanagedserver : public tmanaged {
public:
    using requesthandler = tclientremote::requesthandler;

    // Slots counted from the sysptr.
    enum : int {
        slotport = 0,
        slotlogs = 1,
        slotbasic = 2,
        slotuser = 3,
        slotpassword = 4,
        slothits = 5,
        sloterrors = 6,
        slotbandwidth = 7,
        slotmimes = 8,
        slotclosure = 9,
        slotperip = 10,
        slotrate = 11,
        slottimeout = 12,
        slotfilters = 13,
        slotheaders = 21
    };

    // createsysptr: a page with a server of its own.
    tmanagedserver(tvirtualform* owner, const std::string& definitiontext, int slot);
    // createwith: the given server (owned from now on), or a new one when none is given.
    tmanagedserver(tvirtualform* owner, tserverbasic* given, const std::string& definitiontext, int slot);
    ~tmanagedserver() override;
    std::string classname() const override { return "tmanagedserver"; }

    static tmanagedserver* createsysptr(tvirtualform* form, const std::string& definitiontext, int slot);
    static tmanagedserver* createwith(tvirtualform* form, tserverbasic* given, const std::string& definitiontext,
                                      int slot);
    virtual tserverbasic* createserver();

    // Fields, in the designed order.
    tserverbasic* server = nullptr;
    std::array<tsecurityfilter*, 4> filters{};
    tvirtualcontrol* logtick = nullptr;
    tvirtualcontrol* headertick = nullptr;
    tvirtualcontrol* passwordedit = nullptr;
    tvirtualpages* pageset = nullptr;
    std::string expectedcredentials = "*"; // in memory only, never logged or shown
    bool showauthorisation = false;
    bool showmimes = false;
    bool filterson = true;
    bool authorisationon = true;
    requesthandler handler;

    // Phase 3 applies the stored settings; the other phases do nothing.
    void settingsnotify(int phase) override;
    // The server's request hook: false when the request was refused.
    bool gate(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    // False, both texts emptied, at the first filter that refuses.
    bool runfilters(uint32_t clientaddress, const std::string& request, std::string& header, std::string& body);
    // False, with the 401 reply built, when credentials are asked and missing or wrong.
    bool checkauthorization(const std::string& request, std::string& header, std::string& body);

    // A test seam: called with the filter's index before each filter runs.
    std::function<void(int)> onfilter;

private:
    void build(tserverbasic* given);
    void buildsettings(tvirtualpage* page);
    void buildflow(tvirtualpage* page);
    void applysettings();
};

} // namespace tolvex
