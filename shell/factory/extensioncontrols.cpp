#include "shell/factory/extensioncontrols.h"

#include "audio/pages/monitorvolume.h"
#include "core/diag/swallowed.h"

namespace tolvex {

bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption, const std::string&,
                            uint8_t, tvirtualcontrol*, const tnotifyevent&, int& slot, int, const std::string&,
                            const std::string&, tvirtualcontrol*& result) {
    result = nullptr;
    if (form == nullptr) return false;
    try {
        if (keyword == "MONVOL") {
            // The keeper declares its own slot and shows no caption.
            result = tmonitorvolume::createsysptr(form, slot);
            caption.clear();
            slot = -1;
        }
    } catch (...) {
        swallowed();
        result = nullptr;
    }
    return result != nullptr;
}

} // namespace tolvex
