#include "shell/services/shellservices.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

// The table's own step, on the inverted running value the table works with.
inline uint32_t tablestep(const uint32_t* table, uint32_t inverted, uint8_t value) {
    return table[(inverted ^ value) & 0xFF] ^ (inverted >> 8);
}

uint32_t crcofbytes(const char* data, size_t count) {
    const uint32_t* table = tmisc::crctable();
    uint32_t c = ~0u;
    for (size_t i = 0; i < count; ++i)
        c = tablestep(table, c, static_cast<uint8_t>(data[i]));
    return ~c;
}

} // namespace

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

uint32_t tmisc::crcstep(uint32_t crc, uint8_t value) {
    return ~tablestep(crctable(), ~crc, value);
}

uint32_t tmisc::crc32(const std::string& text) {
    return crcofbytes(text.data(), text.size());
}

uint32_t tmisc::crc32range(const std::string& text, int a, int b) {
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t from = std::clamp<int64_t>(a, 1, std::max<int64_t>(size, 1));
    const int64_t to = std::clamp<int64_t>(b, 0, size);
    if (size == 0 || to < from) return 0;
    return crcofbytes(text.data() + from - 1, static_cast<size_t>(to - from + 1));
}

uint32_t tmisc::crc32nonzero(const std::string& text) {
    if (text.empty()) return 0;
    const uint32_t crc = crc32(text);
    return crc == 0 ? 1 : crc;
}

} // namespace tolvex
