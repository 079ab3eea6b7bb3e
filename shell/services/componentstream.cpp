// The component property stream of the simple animation format and the built-in resources.
#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/littleendian.h"
#include "core/services/shellservices.h"

#include <algorithm>

namespace tolvex {

namespace {

// The length prefix is a single byte, so a longer name is cut to 255 bytes to keep prefix and text
// in step. "Left" becomes the byte 4 and its four letters.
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

// The reset comes before the class name check, so an empty class name with reset still leaves an
// empty buffer and fails. For "TForm" the bytes are TPF0, 5, the five letters and a zero, which is
// an object name of length 0.
bool tmisc::tpfheader(int& length, std::string& buffer, bool reset, const std::string& classname) {
    if (reset) {
        buffer.clear();
        length = 0;
    }
    if (classname.empty()) return false;
    return append(length, buffer, "TPF0" + shortname(classname) + std::string(1, '\0'));
}

// An empty name writes nothing and counts as success. The smallest type that holds the value is
// taken: 100 is type 2 with one byte, 200 no longer fits a signed byte and becomes type 3 with C8
// 00.
bool tmisc::tpfint(int& length, std::string& buffer, int32_t value, const std::string& name) {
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

bool tmisc::tpftext(int& length, std::string& buffer, const std::string& text, const std::string& name) {
    if (name.empty()) return true;
    if (text.size() > 0x7FFFFFFFu) return false;
    std::string bytes = shortname(name);
    // Type 6 has a one-byte length, so 255 is its limit. A text of 300 bytes takes type 12 with
    // the length as 2C 01 00 00.
    if (text.size() < 256) {
        bytes += '\x06';
        bytes += static_cast<char>(text.size());
    } else {
        bytes += '\x0C';
        putle<uint32_t>(bytes, static_cast<uint32_t>(text.size()));
    }
    return append(length, buffer, bytes) && append(length, buffer, text);
}

bool tmisc::tpfbool(int& length, std::string& buffer, bool flag, const std::string& name) {
    if (name.empty()) return true;
    // The type byte is itself the value, 9 for true and 8 for false, so no data follows it.
    return append(length, buffer, shortname(name) + (flag ? '\x09' : '\x08'));
}

bool tmisc::tpffinish(int& length, std::string& buffer) {
    return append(length, buffer, std::string(2, '\0')) && append(length, buffer, std::string());
}

// Reads one item per call and moves the 1-based position past it. The header comes first, as the
// name "TPF0" with the class name as text; properties follow. False means the end or malformed
// data, with text and name empty; malformed data leaves the position where it was.
bool tmisc::tpfnext(int& position, const std::string& stream, bool& isnumber, int32_t& number, std::string& text,
                    std::string& name) {
    isnumber = true;
    number = 0;
    text.clear();
    name.clear();
    try {
        const size_t size = stream.size();
        size_t at = static_cast<size_t>(std::max(position, 1)) - 1;
        if (at >= size) return false;
        // Written as a subtraction because at stays within size, whereas at + n could overflow for
        // a large stored length.
        auto fits = [&](size_t n) { return n <= size - at; };
        if (at == 0) {
            if (stream.compare(0, 4, "TPF0") != 0) return false;
            at = 4;
            name = "TPF0";
            isnumber = false;
            // The class and object names are passed over only where they lie whole in the stream.
            if (at < size && fits(1 + static_cast<uint8_t>(stream[at]))) {
                text = stream.substr(at + 1, static_cast<uint8_t>(stream[at]));
                at += 1 + text.size();
                // The object name is skipped, not reported. After "TPF0", 5, "TForm" and 0 the
                // eleven bytes are used up and position becomes 12.
                if (at < size && fits(1 + static_cast<uint8_t>(stream[at]))) at += 1 + static_cast<uint8_t>(stream[at]);
            }
            position = static_cast<int>(at + 1);
            return true;
        }
        // The end markers are zero bytes where a name would start.
        while (at < size && stream[at] == '\0')
            ++at;
        if (at >= size) {
            // Trailing markers are consumed, so a further call ends at once on the size check.
            position = static_cast<int>(at + 1);
            return false;
        }
        const size_t n = static_cast<uint8_t>(stream[at]);
        // Checking both parts here lets the type byte be read below without another test.
        if (!fits(2 + n)) return false; // the name and its type byte
        const std::string found = stream.substr(at + 1, n);
        at += 1 + n;
        const int type = static_cast<uint8_t>(stream[at++]);
        switch (type) {
        case 0:
        case 13: // never written; read as the number 0
            break;
        case 2:
            // Each value is checked against the remaining bytes before it is decoded, since a cut
            // stream may end right after the type byte.
            if (!fits(1)) return false;
            number = getle<int8_t>(stream, at);
            at += 1;
            break;
        case 3:
            if (!fits(2)) return false;
            number = getle<int16_t>(stream, at);
            at += 2;
            break;
        case 4:
            if (!fits(4)) return false;
            number = getle<int32_t>(stream, at);
            at += 4;
            break;
        case 8:
        case 9:
            number = type == 9 ? 1 : 0;
            break;
        case 6:
        case 12: {
            const size_t lengthbytes = type == 6 ? 1 : 4;
            if (!fits(lengthbytes)) return false;
            const size_t count = type == 6 ? static_cast<uint8_t>(stream[at]) : getle<uint32_t>(stream, at);
            at += lengthbytes;
            // The stored length comes from the stream itself and may claim more than is there, so
            // it is checked before the copy.
            if (!fits(count)) return false;
            text = stream.substr(at, count);
            at += count;
            isnumber = false;
            break;
        }
        default:
            return false;
        }
        // The name is set last, once the value has been read whole.
        name = found;
        position = static_cast<int>(at + 1);
        return true;
    } catch (...) {
        swallowed();
        text.clear();
        name.clear();
        return false;
    }
}

} // namespace tolvex
