#include "platform/win/tray.h"

#include "platform/text/charset.h"
#include "platform/win/backend.h"

namespace plat::win {

std::string traytip(const std::string& title) {
    const std::string utf8 = systemtoutf8(title);
    if (utf8.size() <= maxtraytip) return utf8;
    size_t cut = maxtraytip;
    // Back over continuation bytes so that no character is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return utf8.substr(0, cut);
}

std::unique_ptr<trayicon> addtrayicon(const picture32& icon, const std::string& tip) {
    return detail::current().addtrayicon(icon, tip);
}

} // namespace plat::win
