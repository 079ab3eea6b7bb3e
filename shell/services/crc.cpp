/*
 * Computes CRC-32 with the reflected polynomial 0xEDB88320, for whole texts, ranges and single
 * steps. One base table is built on first use, and seven more are derived from it so that long
 * input is folded eight bytes at a time. The loops work on the inverted running value, while
 * callers pass and receive the finished one.
 */
#include "core/services/shellservices.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

// The table's own step, on the inverted running value the table works with.
inline uint32_t tablestep(const uint32_t* table, uint32_t inverted, uint8_t value) {
    return table[(inverted ^ value) & 0xFF] ^ (inverted >> 8);
}

// Eight tables, the n-th giving a byte's effect n bytes further on, so that a whole text is
// taken eight bytes a step rather than one.
const std::array<std::array<uint32_t, 256>, 8>& slicetables() {
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        const uint32_t* base = tmisc::crctable();
        for (int n = 0; n < 256; ++n) {
            t[0][n] = base[n];
            for (int k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ base[t[k - 1][n] & 0xFF];
        }
        return t;
    }();
    return tables;
}

uint32_t crcofbytes(const char* data, size_t count) {
    const auto& t = slicetables();
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    uint32_t c = ~0u;
    for (; count >= 8; count -= 8, p += 8) {
        // The first four bytes are assembled by shifts, so the result does not depend on the
        // machine's byte order.
        const uint32_t low = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        // A byte's table number is the count of bytes after it in the block: the first has seven
        // behind it and uses t[7], the last uses t[0].
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; count > 0; --count, ++p)
        c = tablestep(t[0].data(), c, *p);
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

// Inverting on the way in and out lets finished values be chained: start with 0 and feed each
// result back in.
uint32_t tmisc::crcstep(uint32_t crc, uint8_t value) {
    return ~tablestep(crctable(), ~crc, value);
}

uint32_t tmisc::crc32(const std::string& text) {
    return crcofbytes(text.data(), text.size());
}

// Both ends are 1-based and inclusive: 2 to 3 of "abcd" covers "bc". An empty text or a reversed
// range gives 0.
uint32_t tmisc::crc32range(const std::string& text, int a, int b) {
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t from = std::clamp<int64_t>(a, 1, std::max<int64_t>(size, 1));
    const int64_t to = std::clamp<int64_t>(b, 0, size);
    if (size == 0 || to < from) return 0;
    return crcofbytes(text.data() + from - 1, static_cast<size_t>(to - from + 1));
}

// Zero is kept for the empty text, so a real checksum of 0 is reported as 1.
uint32_t tmisc::crc32nonzero(const std::string& text) {
    if (text.empty()) return 0;
    const uint32_t crc = crc32(text);
    return crc == 0 ? 1 : crc;
}

} // namespace tolvex
