/*
 * Reads, fills, checks and writes the fixed-size byte record that holds one file's name, time,
 * size and thumbnail pixels. The integer accessors are the base for the other record routines,
 * since the fields are unaligned and have a fixed byte order. Cache access adds a header check,
 * the arithmetic that turns slots into file offsets, and a write in two steps. A record pointer
 * must lead to a whole record, as nothing here checks its length.
 */
#include "tools/thumbnails/thumbnailrecord.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "platform/sys/process.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tolvex {

// Fields start at odd offsets such as 1 and 5, so the value is built from bytes instead of read
// through an int pointer. The bytes 2C 01 00 00 give 300, four FF bytes give -1.
int32_t getrecordint(const uint8_t* record, int offset) {
    const uint8_t* p = record + offset;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void setrecordint(uint8_t* record, int offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

int64_t getrecordtime(const uint8_t* record) {
    // The low half passes through uint32_t, or one with its top bit set would be sign-extended and
    // spoil the high half.
    const auto low = static_cast<uint32_t>(getrecordint(record, thumbrecord::filetime));
    const auto high = static_cast<uint32_t>(getrecordint(record, thumbrecord::filetime + 4));
    return static_cast<int64_t>(uint64_t(high) << 32 | low);
}

void setrecordtime(uint8_t* record, int64_t time) {
    const auto v = static_cast<uint64_t>(time);
    setrecordint(record, thumbrecord::filetime, static_cast<int32_t>(v & 0xFFFFFFFFu));
    setrecordint(record, thumbrecord::filetime + 4, static_cast<int32_t>(v >> 32));
}

std::string recordname(const uint8_t* record) {
    const int length = std::clamp(getrecordint(record, thumbrecord::namelength), 0, thumbrecord::namemax);
    return std::string(reinterpret_cast<const char*>(record + thumbrecord::name), static_cast<size_t>(length));
}

void fillrecord(uint8_t* record, const std::string& name, int64_t time, int32_t size) {
    const size_t length = std::min(name.size(), size_t(thumbrecord::namemax));
    record[thumbrecord::inuse] = 1;
    setrecordint(record, thumbrecord::namelength, static_cast<int32_t>(length));
    // Clearing first removes the tail of a longer earlier name. The offset field is left alone, so
    // a reused slot keeps its place in the cache file.
    std::memset(record + thumbrecord::name, 0, thumbrecord::namemax);
    std::memcpy(record + thumbrecord::name, name.data(), length);
    setrecordtime(record, time);
    setrecordint(record, thumbrecord::filesize, size);
    record[thumbrecord::present] = 0;
    setrecordint(record, thumbrecord::width, 0);
    setrecordint(record, thumbrecord::height, 0);
    setrecordint(record, thumbrecord::cells, 0);
}

bool recordsound(const uint8_t* record) {
    if (record[thumbrecord::inuse] != 1) return false;
    if (record[thumbrecord::present] > 1 || getrecordint(record, thumbrecord::cells) < 0) return false;
    const std::string name = recordname(record);
    // The length 3 is given so that the zero byte counts as one of the characters looked for.
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int64_t recordoffset(int64_t slot) {
    return thumbheadersize + thumbrecord::size * slot;
}

int64_t appendoffset(int64_t filesize) {
    if (filesize < thumbheadersize) return thumbheadersize;
    // With 100 torn bytes after one record, (30446 - 12) / 30334 is 1, and the new record goes to
    // 30346.
    return recordoffset((filesize - thumbheadersize) / thumbrecord::size);
}

bool writeheaderonlyfile(const std::string& path) {
    static std::atomic<int> serial{0};
    const std::string temp =
        path + "." + std::to_string(plat::sys::currentprocessid()) + "-" + std::to_string(++serial) + ".tmp";
    try {
        plat::sys::file f;
        // Created without following a link, so a planted one fails the write.
        if (!f.opennofollow(temp, plat::sys::openmode::create, plat::sys::sharemode::denywrite)) return false;
        const bool written = f.write(thumbheadertext, thumbheadersize);
        f.close();
        if (written && plat::sys::renamefile(temp, path)) return true;
        plat::sys::deletefile(temp);
    } catch (...) {
        swallowed();
    }
    return false;
}

bool hasthumbheader(plat::sys::file& f) {
    char header[thumbheadersize];
    if (f.readat(0, header, thumbheadersize) != thumbheadersize) return false;
    return sametext(std::string(header, thumbheadersize), thumbheadertext);
}

bool writerecord(plat::sys::file& f, int64_t offset, const uint8_t* record) {
    if (offset < thumbheadersize) return false;
    // The in-use byte and the offset are changed on a copy, so the caller's record stays in use.
    std::string bytes(reinterpret_cast<const char*>(record), thumbrecord::size);
    bytes[thumbrecord::inuse] = 0;
    setrecordint(reinterpret_cast<uint8_t*>(bytes.data()), thumbrecord::offset, static_cast<int32_t>(offset));
    const uint8_t one = 1;
    return f.writeat(offset, bytes.data(), thumbrecord::size) && f.writeat(offset, &one, 1);
}

} // namespace tolvex
