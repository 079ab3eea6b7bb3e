// The settings store; a placeholder until the settings unit builds it. It holds no
// settings yet, so it never has changes to save.
#pragma once

#include "core/services/rootobject.h"

namespace tolvex {

class tvirtualstorage : public trootobject {
public:
    // Saves the settings when they changed; answers whether it saved.
    virtual bool saveifchanged() { return false; }
};

} // namespace tolvex
