// Self-running program copies: the program's own bytes with a pack of settings and content.
#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"

#include "core/general/buffers.h"
#include "core/io/tio.h"
#include "core/startup/folders.h"
#include "imaging/codecs/ico.h"
#include "imaging/codecs/mainicon.h"

namespace tolvex {

namespace {

constexpr int iconheader = 22; // an ICO file's header and its one directory entry

// The first icon picture that makes an icon within the main icon's bytes replaces it in place.
void replacemainicon(std::string& program, const std::string& icon1, const std::string& icon2,
                     const std::string& icon3) {
    int32_t position = 1, length = 0, bits = 0;
    // A program without a main icon is left as it is, and the copy is still made.
    if (!findmainicon(program, position, length, bits)) return;
    for (const std::string* picture : {&icon1, &icon2, &icon3}) {
        if (picture->empty()) continue;
        std::string data = *picture, error;
        // The icon data may be as long as the slot plus the header, since the header is cut off
        // before writing: a slot of 1000 bytes allows 1022. A picture that doesn't fit gives way
        // to the next one.
        if (!programicondata(data, length + iconheader, error) || data.size() <= iconheader) continue;
        // Written over the old bytes and not inserted, so that nothing behind the icon in the
        // program moves.
        tio::overwriteat(program, data.substr(iconheader), position);
        return;
    }
}

} // namespace

// Writes four bytes, lowest first: 258 becomes 02 01 00 00. The unsigned cast gives negative
// values a defined bit pattern. An exception counts as a failed append.
bool tmisc::packint(int& used, std::string& buffer, int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    try {
        return bufferappend(used, buffer, bytes);
    } catch (...) {
        swallowed();
        return false;
    }
}

// A part is its length followed by its bytes: "abc" becomes 03 00 00 00 and then the three
// letters. An empty text is only four zero bytes, so a reader still finds the part in its place.
bool tmisc::packpart(int& used, std::string& buffer, const std::string& text) {
    // The length is stored as a signed 32-bit number, so a longer text is refused before anything
    // is written.
    if (text.size() > 0x7FFFFFFFu) return false;
    if (!packint(used, buffer, static_cast<int32_t>(text.size()))) return false;
    try {
        return text.empty() || bufferappendref(used, buffer, text);
    } catch (...) {
        swallowed();
        return false;
    }
}

// The closing step of both builders; it comes after the last part has been appended.
bool tmisc::packfinish(int& used, std::string& buffer) {
    try {
        return bufferappend(used, buffer, std::string());
    } catch (...) {
        swallowed();
        return false;
    }
}

// Lays out the program bytes, the marker, the settings part and the content part, in that order.
// On failure the copy is empty and error holds a text; on success error is empty.
bool tmisc::packprogram(const std::string& programswitch, const std::string& password, const std::string& title,
                        const std::string& settings, const std::string& icon1, const std::string& icon2,
                        const std::string& icon3, const std::string& content, bool fullscreen, std::string& copy,
                        std::string& error, const std::string& program) {
    error = "Out of memory";
    copy.clear();
    try {
        std::string bytes, pack;
        // Only the bytes before the marker are used, so a copy made from a program that already
        // carries a pack does not drag the old one along.
        splitatpackmarker(program, bytes, pack);
        if (bytes.empty() || bytes.size() > INT32_MAX) {
            error = "Task failed";
            return false;
        }
        // Must happen before the length is taken and the marker appended, while the string is
        // still the bare program.
        if (!icon1.empty() || !icon2.empty() || !icon3.empty()) replacemainicon(bytes, icon1, icon2, icon3);
        // The length is read before the move below empties the string, and the check above has
        // made sure that it fits an int.
        int used = static_cast<int>(bytes.size());
        copy = std::move(bytes);
        // The three system lines go ahead of the caller's settings. An empty switch becomes
        // "/view".
        const std::string lines = "$system$.switch: " + (programswitch.empty() ? std::string("/view") : programswitch) +
                                  "\r\n$system$.title: " + title +
                                  "\r\n$system$.fullscreen: " + (fullscreen ? "1" : "0") + "\r\n" + settings;
        bool ok = bufferappend(used, copy, packmarker()) && packpart(used, copy, lines);
        if (ok) {
            std::string kind = "raw:", body = content;
            if (!password.empty()) {
                // The content is sealed in place, on a copy of the argument. If that fails, the
                // half-built copy is thrown away, so content meant to have a password is never
                // packed as "raw:".
                if (!securecontent(nullptr, password, body)) {
                    copy.clear();
                    error = "Task failed";
                    return false;
                }
                // The kind stands in front of the sealed bytes and not inside them, so it can be
                // read without the password.
                kind = "sec:";
            }
            ok = packpart(used, copy, kind + body) && packfinish(used, copy);
        }
        if (!ok) {
            copy.clear();
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        copy.clear();
        error = "Out of memory";
        return false;
    }
}

// The plainer builder: no icon change, no system lines and no sealing, with the settings packed as
// given. It lets exceptions through, so a caller that can't take them uses buildcopy.
bool tmisc::buildcopyref(const std::string& settings, const std::string& content, std::string& copy, std::string& error,
                         const std::string& program) {
    copy.clear();
    error = "Task failed";
    std::string bytes, pack;
    splitatpackmarker(program, bytes, pack);
    if (bytes.empty() || bytes.size() > INT32_MAX) return false;
    error = "Out of memory";
    int used = static_cast<int>(bytes.size());
    copy = std::move(bytes);
    // A colon as the fourth character marks content that already names its kind: "sec:..." is
    // kept, while "hello" becomes "raw:hello". Only the colon is tested, so "abc:def" counts as
    // marked too.
    const bool prefixed = content.size() >= 4 && content[3] == ':';
    if (!bufferappend(used, copy, packmarker()) || !packpart(used, copy, settings) ||
        !packpart(used, copy, prefixed ? content : "raw:" + content) || !packfinish(used, copy)) {
        copy.clear();
        return false;
    }
    error.clear();
    return true;
}

// Turns an exception from buildcopyref into a false result with an empty copy.
bool tmisc::buildcopy(const std::string& settings, const std::string& content, std::string& copy, std::string& error,
                      const std::string& program) {
    try {
        return buildcopyref(settings, content, copy, error, program);
    } catch (...) {
        swallowed();
        copy.clear();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
