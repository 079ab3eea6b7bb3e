/*
 * Fetches the tools service by passing its slot to getservice.
 */
#include "net/services/netservices.h"

#include "core/services/getters.h"

namespace tolvex {

ttools* gettools() {
    return getservice<ttools>(&toolsslot);
}

} // namespace tolvex
