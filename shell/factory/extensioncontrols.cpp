#include "shell/factory/extensioncontrols.h"

namespace tolvex {

bool createextensioncontrol(tvirtualform*, const std::string&, std::string&, const std::string&, uint8_t,
                            tvirtualcontrol*, const tnotifyevent&, int&, int, const std::string&, const std::string&,
                            tvirtualcontrol*& result) {
    result = nullptr;
    return false;
}

} // namespace tolvex
