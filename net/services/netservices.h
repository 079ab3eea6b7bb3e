// The network services; bare until the network subsystem fills them in.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tmimes : public trootobject {};

class tlookupmanagement : public trootobject {
public:
    // No lookup runs yet, so the program may always close.
    bool canclose() override { return true; }
};

class tnetsession : public trootobject {};

class tnetwork : public trootobject {};

class trawlog : public trootobject {};

class tmapperip : public trootobject {};

class tsecurityip : public trootobject {};

class ttools : public trootobject {};

class thtml : public trootobject {};

class twec : public trootobject {};

class thtmltemplate : public trootobject {};

} // namespace tolvex
