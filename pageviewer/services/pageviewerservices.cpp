/*
 * Hands out the shared page hub through its service slot.
 */
#include "pageviewer/services/pageviewerservices.h"

#include "core/services/getters.h"

namespace tolvex {

tpagehub* getpagehub() {
    return getservice<tpagehub>(&pagehubslot);
}

} // namespace tolvex
