#include "shell/factory/extensioncontrols.h"

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/nav/virtualnav.h"

namespace tolvex {

namespace {

// What a keyword's maker is given and may change.
struct extensionrequest {
    tvirtualform* form = nullptr;
    std::string& caption;
    int& slot;
};

struct extensionrow {
    const char* keyword;
    tvirtualcontrol* (*make)(extensionrequest&);
};

tvirtualcontrol* makenav(extensionrequest& r) {
    return tvirtualcontrol::create<tvirtualnav>(r.form);
}

// Keywords compared exactly, in this order.
const extensionrow rows[] = {
    {"NAV", &makenav},
};

} // namespace

bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption, const std::string&,
                            uint8_t, tvirtualcontrol*, const tnotifyevent&, int& slot, int, const std::string&,
                            const std::string&, tvirtualcontrol*& result) {
    result = nullptr;
    try {
        for (const extensionrow& row : rows)
            if (keyword == row.keyword) {
                extensionrequest r{form, caption, slot};
                result = row.make(r);
                return true;
            }
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
