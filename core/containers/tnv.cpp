/*
 * Writes and reads a packed name/value list directly in the caller's string. Writing means setting
 * target, calling beginwrite, then addref for each record and once more with an empty name to trim
 * the string. Reading means beginread, then readrecord while hasmore holds. Both directions share
 * used and recordcount, so one object handles one pass at a time.
 */
#include "core/containers/tnv.h"

#include <new>

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"

namespace tolvex {

namespace {

uint32_t readle(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    // Goes from the highest byte down, so 2C 01 gives 1 * 256 + 44 = 300. The unsigned cast keeps
    // bytes above 127 from being sign-extended. The caller checks the bounds.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

void putle(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}

} // namespace

void tnv::reset() {
    // This empties the caller's own string, so a finished pack must be copied or detached before
    // the reset.
    if (target) target->clear();
    target = nullptr;
    recordcount = used = position = 0;
}

bool tnv::beginwrite(const std::string& signature, std::string& error) {
    if (!target) {
        error = "Index out of range";
        return false;
    }
    // The message is set in advance and stays after success, here as in addref and readrecord, so
    // callers must go by the return value.
    error = "Out of memory";
    try {
        *target = signature;
        used = static_cast<int32_t>(target->size());
        recordcount = 0;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tnv::addref(const std::string& name, const std::string& value, std::string& error) {
    error = "Out of memory";
    if (!target) return false;
    try {
        if (name.empty()) return bufferappend(used, *target, std::string());
        if (value.size() > 0x7FFFFFFFu) return false;
        const size_t namelen = std::min<size_t>(name.size(), maxname);
        std::string header;
        putle(header, static_cast<uint32_t>(namelen), 2);
        putle(header, static_cast<uint32_t>(value.size()), 4);
        // The 6 is the header, 2 + 4 bytes. The sum is taken in 64 bits so it cannot wrap, and
        // before any append, so a record refused here leaves the target unchanged.
        if (int64_t(used) + 6 + int64_t(namelen) + int64_t(value.size()) > INT32_MAX) return false;
        if (!bufferappend(used, *target, header) || !bufferappend(used, *target, name.substr(0, namelen))) return false;
        if (!value.empty() && !bufferappendref(used, *target, value)) return false;
        ++recordcount;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tnv::add(const std::string& name, const std::string& value) {
    std::string error;
    return addref(name, value, error);
}

bool tnv::beginread(const std::string& signature, std::string& error) {
    if (!target) {
        error = "Index out of range";
        return false;
    }
    if (target->compare(0, signature.size(), signature) != 0) {
        error = "Unknown format";
        return false;
    }
    used = static_cast<int32_t>(std::min<size_t>(target->size(), INT32_MAX));
    // Positions are 1-based: a 4-byte signature puts the first record at 5. If nothing follows,
    // used is 4 and hasmore is false at once.
    position = static_cast<int32_t>(signature.size()) + 1;
    recordcount = 0;
    return true;
}

bool tnv::hasmore() const {
    return position > 0 && position <= used;
}

bool tnv::readrecord(std::string& name, std::string& value, std::string& error) {
    error = "Data corrupt";
    name.clear();
    value.clear();
    if (!target || position < 1) return false;
    try {
        const int64_t p = position, u = std::min<int64_t>(used, static_cast<int64_t>(target->size()));
        // The header fills bytes p to p + 5. A shorter remainder fails without moving the
        // position, so a reading loop must stop on false and not wait for hasmore to change.
        if (u < p + 5) return false;
        const size_t at = static_cast<size_t>(p - 1);
        const uint32_t namelen = readle(*target, at, 2);
        const uint32_t valuelen = readle(*target, at + 2, 4);
        position = static_cast<int32_t>(p + 6);
        if (valuelen & 0x80000000u) return false;
        // With p = 5, a 2-byte name and a 3-byte value, the last byte is 5 + 2 + 3 + 5 = 15 and
        // the next record starts at 16.
        if (u < p + int64_t(namelen) + int64_t(valuelen) + 5) return false;
        error = "Out of memory";
        name.assign(*target, at + 6, namelen);
        value.assign(*target, at + 6 + namelen, valuelen);
        position = static_cast<int32_t>(p + 6 + namelen + valuelen);
        ++recordcount;
        return true;
    } catch (...) {
        swallowed();
        name.clear();
        value.clear();
        return false;
    }
}

tnv* newnv() {
    return new (std::nothrow) tnv;
}

} // namespace tolvex
