#include "shell/factory/extensioncontrols.h"

#include "core/diag/swallowed.h"
#include "net/security/filtertextviews.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

namespace {

// A control that follows a caption label of its own.
template <class T> tvirtualcontrol* afterlabel(tvirtualform* form, const std::string& caption, tvirtualcontrol* parent) {
    form->addcontrol(parent, "*", caption, placerow);
    return tvirtualcontrol::create<T>(form);
}

} // namespace

bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption, const std::string&,
                            uint8_t, tvirtualcontrol* parent, const tnotifyevent&, int&, int, const std::string&,
                            const std::string&, tvirtualcontrol*& result) {
    result = nullptr;
    if (form == nullptr) return false;
    try {
        if (keyword == "SECURITYFILTER")
            result = afterlabel<tvirtualsecurityfilter>(form, caption, parent);
        else if (keyword == "FILTERSNIPPET")
            result = afterlabel<tvirtualfiltersnippet>(form, caption, parent);
    } catch (...) {
        swallowed();
        result = nullptr;
    }
    return result != nullptr;
}

} // namespace tolvex
