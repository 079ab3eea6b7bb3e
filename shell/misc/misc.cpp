/*
 * Small helpers that test files, read length-prefixed parts from a byte string, tell local from
 * internet addresses and align a span. The two readers share a 1-based position that the caller
 * carries from one part to the next.
 */
#include "core/services/misc.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/io/tio.h"
#include "platform/sys/files.h"

namespace tolvex {

bool tmisc::fileexists(const std::string& filename) {
    try {
        return !filename.empty() && pathdriveready(filename) && plat::sys::fileexists(filename);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::readint32(int32_t& position, int32_t total, const std::string& data, int32_t& value) {
    value = 0;
    const int64_t p = position;
    // All four bytes must lie inside both limits: with a total of 10 the last valid position is 7.
    if (p < 1 || p > int64_t(total) - 3 || p + 3 > int64_t(data.size())) return false;
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(data[static_cast<size_t>(p - 1 + i)]);
    value = static_cast<int32_t>(n);
    position = static_cast<int32_t>(p + 4);
    return true;
}

bool tmisc::readpart(int32_t& position, int32_t total, const std::string& data, std::string& part) {
    part.clear();
    try {
        int32_t length = 0;
        if (!readint32(position, total, data, length)) return false;
        // Bit 31 set is a negative length: damage, never a part.
        if (length < 0) return false;
        if (length == 0) return true;
        const int64_t last = int64_t(position) + length - 1;
        // On this failure the position already stands behind the length, so the caller cannot
        // simply retry.
        if (last > total || last > int64_t(data.size())) return false;
        part.assign(data, static_cast<size_t>(position - 1), static_cast<size_t>(length));
        position = static_cast<int32_t>(last + 1);
        return true;
    } catch (...) {
        swallowed();
        part.clear();
        return false;
    }
}

bool classifyip(uint32_t address, char& kind) {
    // The first octet is the low byte: 192.168.x.x has 0xC0 there and 0xA8 above it.
    const uint32_t a = address & 0xFF, b = (address >> 8) & 0xFF;
    kind = a == 10 ? 'a' : a == 172 && b >= 16 && b <= 31 ? 'b' : a == 192 && b == 168 ? 'c' : a == 127 ? 'l' : 'i';
    return kind != 'i';
}

bool islocalip(uint32_t address) {
    char kind = 0;
    return classifyip(address, kind);
}

bool isinternetip(uint32_t address) {
    return !islocalip(address);
}

int alignoffset(int mode, int start, int end, int size) {
    // For start 10, end 110 and size 40, mode 1 gives 70, mode 2 gives 40 and other modes 10.
    if (mode == 1) return static_cast<int>(int64_t(end) - size);
    if (mode == 2) return static_cast<int>(start + (int64_t(end) - start - size) / 2);
    return start;
}

} // namespace tolvex

