/*
 * Finds the icon resource's image in a block of program bytes by a plain byte search and reads its
 * bit depth from the resource.
 */
#include "imaging/codecs/mainicon.h"

#include "core/diag/swallowed.h"
#include "core/services/resources.h"

namespace tolvex {

bool findmainicon(const std::string& data, int32_t& position, int32_t& length, int32_t& bitcount) {
    bitcount = 0;
    try {
        if (position < 1) position = 1;
        if (static_cast<size_t>(position) > data.size()) return false;
        std::string icon, error;
        // More than 36 bytes guarantees that image[14] exists, the low byte of the bit count in
        // the bitmap header.
        if (!loadresource("mainicon", icon, error) || icon.size() <= 22 + 14) return false;
        const std::string_view image = std::string_view(icon).substr(22);
        const size_t at = std::string_view(data).find(image, static_cast<size_t>(position - 1));
        if (at == std::string_view::npos) return false;
        position = static_cast<int32_t>(at + 1);
        length = static_cast<int32_t>(image.size());
        bitcount = static_cast<uint8_t>(image[14]);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
