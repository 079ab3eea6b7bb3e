/*
 * Maps the keyword "PANELSERVER" to tvirtualpanelserver in a table built once and returned by
 * reference.
 */
#include "net/pages/netfactory.h"

#include "net/pages/virtualpanelserver.h"

namespace tolvex {

const std::vector<tfactoryrow>& netcontrolrows() {
    static const std::vector<tfactoryrow> rows = {
        {"PANELSERVER", false, captionkept, nolabel, &factory::withcaption<tvirtualpanelserver>},
    };
    return rows;
}

} // namespace tolvex
