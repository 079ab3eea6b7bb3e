#include "toolkit/look/appearance.h"

#include "core/diag/swallowed.h"
#include "core/language/language.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"

#include <algorithm>

namespace tolvex {

ttimeadjustment timeadjustment;

void loadappearance() {
    try {
        if (programstate >= 2) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        if (tsuptrans* translation = getsuptrans()) translation->loadtranslation(storage->gettext(138));
        const uint32_t packed = static_cast<uint32_t>(storage->getint(20));
        timeadjustment.hours = std::clamp(static_cast<int>(packed & 0xFF), 0, 23);
        timeadjustment.minutes = std::clamp(static_cast<int>((packed >> 8) & 0xFF), 0, 59);
        timeadjustment.seconds = std::clamp(static_cast<int>((packed >> 16) & 0xFF), 0, 59);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
