/*
 * Ties the names HELP, SETTIME and ALARM to the functions that create these controls, in a table
 * for the control factory.
 */
#include "clock/controls/clockfactory.h"

#include "clock/controls/alarmbasic.h"
#include "clock/controls/settime.h"
#include "clock/controls/virtualhelp.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

tvirtualcontrol* makehelp(tfactoryrequest& r) {
    tvirtualcontrol* help = tvirtualcontrol::create<tvirtualhelp>(r.form);
    // Set after creation, since the constructor takes only the form; without colours the strip
    // paints on white.
    if (help != nullptr) help->colors = &titlecolors;
    return help;
}

tvirtualcontrol* makesettime(tfactoryrequest& r) {
    return tvirtualcontrol::create<tsettime>(r.form, r.extra);
}

} // namespace

const std::vector<tfactoryrow>& clockcontrolrows() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<tfactoryrow> rows = {
        {"HELP", false, captionset, nolabel, &makehelp},
        {"SETTIME", false, captionset, labelledkept, &makesettime},
        {"ALARM", false, captionset, labelledkept, &factory::withslot<talarmbasic>},
    };
    return rows;
}

} // namespace tolvex
