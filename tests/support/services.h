// Framework services as a test makes them, in their slots and touching no file of the user's. A
// processstate frees whatever the test leaves of them. (The timer service a test ticks itself is
// made with tmt::ticks::manual.)
#pragma once

#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"

namespace tolvex {

// The settings store at its defaults and taking changes; it reads no settings file and never saves
// one, as a store made while the program closes.
inline tvirtualstorage* defaultsettings() {
    const uint8_t state = programstate;
    programstate = 1;
    auto* store = trootobject::createinslot<tvirtualstorage>(&storageslot);
    programstate = state;
    store->suspended = false;
    return store;
}

} // namespace tolvex
