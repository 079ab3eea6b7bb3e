/*
 * Opens the proxy dialog at the given control, or does nothing without a tools service.
 */
#include "core/services/proxysettings.h"

#include "core/services/getters.h"
#include "net/tools/tools.h"
#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

void showproxysettings(tvirtualcontrol* anchor) {
    if (ttools* tools = gettools()) tools->proxydialog(anchor);
}

} // namespace tolvex
