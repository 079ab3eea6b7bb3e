/*
 * Carries data inside a copy of the program and reads it back from there. buildpayloadcopy
 * enciphers the data, puts "pay:" in front and lets buildcopy write the copy; readpayloadfrom
 * fetches the appended pack, looks for that mark and deciphers what follows. Both must use the
 * same key and the same number of passes, or data written by one cannot be read by the other.
 * readpayload wraps the reading and stops the program when it fails.
 */
#include "core/services/shellservices.h"

#include "core/diag/swallowed.h"
#include "core/general/tbt.h"
#include "core/general/textcodecs.h"
#include "core/services/messagepages.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"
#include "core/startup/shutdown.h"

namespace tolvex {

namespace {

constexpr int payloadpasses = 1000;

} // namespace

bool tmisc::readpayloadfrom(const std::string& program, std::string& data, std::string& error) {
    data.clear();
    error.clear();
    try {
        std::string settings, content;
        if (!readappendedpack(program, settings, content)) {
            error = "Data corrupt";
            return false;
        }
        // A pack without the mark is no error: the result is true with empty data, so callers must
        // check the data too.
        if (content.compare(0, 4, "pay:") != 0) return true;
        content.erase(0, 4);
        if (!tbtcrypttext(builtinkeys::packkey, std::move(content), data, error, payloadpasses, 0)) {
            data.clear();
            if (error.empty()) error = "Data corrupt";
            return false;
        }
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        error = "Out of memory";
        return false;
    }
}

bool tmisc::buildpayloadcopy(const std::string& program, const std::string& data, std::string& copy,
                             std::string& error) {
    copy.clear();
    error.clear();
    try {
        std::string enciphered;
        if (!tbtcrypttext(builtinkeys::packkey, data, enciphered, error, payloadpasses, 1)) {
            if (error.empty()) error = "Task failed";
            return false;
        }
        return buildcopy("", "pay:" + enciphered, copy, error, program);
    } catch (...) {
        swallowed();
        copy.clear();
        error = "Out of memory";
        return false;
    }
}

void tmisc::readpayload(std::string& data, const std::string& program) {
    std::string error;
    if (readpayloadfrom(program, data, error)) return;
    // Without its data the clock has nothing to show: say why and stop.
    showerrorpage(nullptr, escapemarkup("The clock data is missing or damaged.") + "\r\n" + error);
    fatalstop();
}

} // namespace tolvex
