// The network services; bare until the network subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"
#include "net/http/mimes.h"
#include "net/lookups/lookups.h"
#include "net/server/rawlog.h"
#include "net/server/securityip.h"
#include "net/session/netsession.h"
#include "net/sockets/network.h"

#include <string>

namespace tolvex {

class ttools : public trootobject {
public:
    // What the HTTP clients ask of the proxy and credential settings, which do not exist yet:
    // every address goes direct, no line is added and no credentials are asked for.
    virtual std::string proxyfor(const std::string&) { return {}; }
    virtual void addproxyauthorization(std::string&, const std::string&) {}
    virtual void addsiteauthorization(std::string&, const std::string&) {}
    virtual bool asksitecredentials(const std::string&) { return false; }
    // The print dialog for a text; there is no printing layer yet, so nothing is printed.
    virtual bool printtext(tobjectex*, const std::string&) { return false; }
    // The local services map node and the web panel; no local services run yet.
    std::string lsmurl() { return {}; }
    std::string webpanelurl() { return {}; }
};

} // namespace tolvex
