#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/littleendian.h"
#include "core/services/shellservices.h"

#include <algorithm>

namespace tolvex {

namespace {

std::string shortname(const std::string& name) {
    const std::string cut = name.substr(0, 255);
    return std::string(1, static_cast<char>(cut.size())) + cut;
}

bool append(int& length, std::string& buffer, const std::string& bytes) {
    try {
        return bufferappend(length, buffer, bytes);
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool tmisc::beginobject(int& length, std::string& buffer, const std::string& classname, bool reset) {
    if (reset) {
        buffer.clear();
        length = 0;
    }
    if (classname.empty()) return false;
    return append(length, buffer, "TPF0" + shortname(classname) + std::string(1, '\0'));
}

bool tmisc::writeint(int& length, std::string& buffer, const std::string& name, int32_t value) {
    if (name.empty()) return true;
    std::string bytes = shortname(name);
    if (value >= -128 && value <= 127) {
        bytes += '\x02';
        putle<int8_t>(bytes, static_cast<int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        bytes += '\x03';
        putle<int16_t>(bytes, static_cast<int16_t>(value));
    } else {
        bytes += '\x04';
        putle<int32_t>(bytes, value);
    }
    return append(length, buffer, bytes);
}

bool tmisc::writetext(int& length, std::string& buffer, const std::string& name, const std::string& text) {
    if (name.empty()) return true;
    std::string bytes = shortname(name);
    if (text.size() < 256) {
        bytes += '\x06';
        bytes += static_cast<char>(text.size());
    } else {
        bytes += '\x0C';
        putle<uint32_t>(bytes, static_cast<uint32_t>(text.size()));
    }
    return append(length, buffer, bytes) && append(length, buffer, text);
}

bool tmisc::writebool(int& length, std::string& buffer, const std::string& name, bool value) {
    if (name.empty()) return true;
    return append(length, buffer, shortname(name) + (value ? '\x09' : '\x08'));
}

bool tmisc::endobject(int& length, std::string& buffer) {
    return append(length, buffer, std::string(2, '\0')) && append(length, buffer, std::string());
}

bool tmisc::readproperty(int& position, const std::string& data, std::string& name, std::string& text, int32_t& number,
                         bool& nottext) {
    name.clear();
    text.clear();
    number = 0;
    nottext = false;
    const size_t size = data.size();
    size_t at = static_cast<size_t>(std::max(position, 1)) - 1;
    // A name of a 1-byte length; false when it is empty or runs past the end.
    auto readname = [&](std::string& out) {
        if (at >= size) return false;
        const size_t n = static_cast<uint8_t>(data[at]);
        if (n == 0 || at + 1 + n > size) return false;
        out = data.substr(at + 1, n);
        at += 1 + n;
        return true;
    };
    if (position <= 1) {
        std::string classname;
        if (data.compare(0, 4, "TPF0") != 0) return false;
        at = 4;
        if (!readname(classname)) return false;
        if (at >= size) return false;
        const size_t objectname = static_cast<uint8_t>(data[at]);
        if (at + 1 + objectname > size) return false;
        at += 1 + objectname;
        name = "TPF0";
        position = static_cast<int>(at + 1);
        return true;
    }
    std::string found;
    if (!readname(found) || at >= size) return false;
    const int type = static_cast<uint8_t>(data[at++]);
    auto fits = [&](size_t n) { return n <= size - at; };
    switch (type) {
    case 2:
        if (!fits(1)) return false;
        number = getle<int8_t>(data, at);
        at += 1;
        nottext = true;
        break;
    case 3:
        if (!fits(2)) return false;
        number = getle<int16_t>(data, at);
        at += 2;
        nottext = true;
        break;
    case 4:
        if (!fits(4)) return false;
        number = getle<int32_t>(data, at);
        at += 4;
        nottext = true;
        break;
    case 8:
    case 9:
        number = type == 9 ? 1 : 0;
        nottext = true;
        break;
    case 6:
    case 12: {
        const size_t lengthbytes = type == 6 ? 1 : 4;
        if (!fits(lengthbytes)) return false;
        const size_t n = type == 6 ? static_cast<uint8_t>(data[at]) : getle<uint32_t>(data, at);
        at += lengthbytes;
        if (!fits(n)) return false;
        text = data.substr(at, n);
        at += n;
        break;
    }
    default:
        return false;
    }
    name = found;
    position = static_cast<int>(at + 1);
    return true;
}

} // namespace tolvex
