// The network services; bare until the network subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"
#include "net/session/netsession.h"

#include <string>

namespace tolvex {

class tmimes : public trootobject {
public:
    // The MIME type of a name or extension: a name with exactly one "/" is a type already;
    // else the table's entry ("<none>" for an empty name, "<notfound>" for an unknown one),
    // else the fallback, else "text/html". The table is empty until the network unit fills it.
    std::string typeof(const std::string& name, const std::string& fallback);
};

class tlookupmanagement : public trootobject {
public:
    // No lookup runs yet, so the program may always close.
    bool canclose() override { return true; }
};

class tnetwork : public trootobject {};

class trawlog : public trootobject {};

class tmapperip : public trootobject {};

class tsecurityip : public trootobject {};

class ttools : public trootobject {
public:
    // The local services map node and the web panel; no local services run yet.
    std::string lsmurl() { return {}; }
    std::string webpanelurl() { return {}; }
};

class thtml : public trootobject {};

class twec : public trootobject {
public:
    // The web error page of a status; none until the web error service is built.
    bool errorpage(int status, std::string& page);
    // Rebuilds the prepared error pages after an appearance change; there are none yet.
    void rebuildpages() {}
};

class thtmltemplate : public trootobject {};

} // namespace tolvex
