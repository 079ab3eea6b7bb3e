#include "core/services/shellservices.h"

#include <array>

namespace tolvex {

const uint32_t* tmisc::crctable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table.data();
}

uint32_t tmisc::crcbyte(uint32_t crc, uint8_t value) {
    return crctable()[(crc ^ value) & 0xFF] ^ (crc >> 8);
}

uint32_t tmisc::crc32(uint32_t previous, const uint8_t* data, size_t count) {
    uint32_t crc = ~previous;
    for (size_t i = 0; i < count; ++i)
        crc = crcbyte(crc, data[i]);
    return ~crc;
}

} // namespace tolvex
