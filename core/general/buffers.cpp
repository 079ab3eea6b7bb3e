/*
 * Appends text to a string whose size runs ahead of its used length, so the bytes past used are
 * spare room and not content. The public functions end in bufferappendstepref or
 * bufferappendcapref, which check used and take an empty text as the call to finish; append then
 * copies, or cut trims. used changes only after the resize has succeeded.
 */
#include "core/general/buffers.h"

#include "core/diag/swallowed.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tolvex {

namespace {

bool cut(int used, std::string& buffer) {
    try {
        buffer.resize(static_cast<size_t>(used));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool append(int& used, int step, std::string& buffer, const char* data, size_t length) {
    // Compared by subtraction so that used + length can't overflow an int; the callers have
    // already ruled out a negative used.
    if (length > static_cast<size_t>(INT_MAX - used)) return false;
    try {
        const size_t need = static_cast<size_t>(used) + length;
        // With used 10, step 100 and 5 new bytes a full buffer grows to 110; a text longer than
        // the step gets just its own length.
        if (buffer.size() < need)
            buffer.resize(static_cast<size_t>(used) + std::max<size_t>(length, std::max(step, 0)));
        std::memcpy(buffer.data() + used, data, length);
        used += static_cast<int>(length);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool bufferappendstepref(int& used, int step, std::string& buffer, const std::string& text) {
    if (used < 0) return false;
    if (text.empty()) return cut(used, buffer);
    return append(used, step, buffer, text.data(), text.size());
}

bool bufferappendstep(int& used, int step, std::string& buffer, const std::string& text) {
    return bufferappendstepref(used, step, buffer, text);
}

bool bufferappend(int& used, std::string& buffer, const std::string& text) {
    return bufferappendstepref(used, bufferstep, buffer, text);
}

bool bufferappendref(int& used, std::string& buffer, const std::string& text) {
    return bufferappendstepref(used, bufferstep, buffer, text);
}

bool bufferappendcapref(int& used, int step, int limit, std::string& buffer, const std::string& text) {
    if (used < 0) return false;
    if (text.empty()) {
        // Finishing respects the limit too: used 12 with limit 10 leaves 10 bytes and sets used to
        // 10.
        const int keep = limit >= 0 ? std::min(used, limit) : used;
        if (!cut(keep, buffer)) return false;
        used = keep;
        return true;
    }
    size_t length = text.size();
    // With used 8 and limit 10 a text of 5 bytes is cut to 2. At or past the limit nothing is
    // copied and the call still succeeds.
    if (limit >= 0) length = used >= limit ? 0 : std::min(length, static_cast<size_t>(limit - used));
    if (length == 0) return true;
    return append(used, step, buffer, text.data(), length);
}

bool bufferappendcap(int& used, int step, int limit, std::string& buffer, const std::string& text) {
    return bufferappendcapref(used, step, limit, buffer, text);
}

} // namespace tolvex
