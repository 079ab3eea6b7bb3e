/*
 * Wraps ciphertext as base64 between two marker lines and finds that block again inside longer
 * text. Nothing is encrypted here: callers pass in ciphertext and decode what sealedblock returns.
 */
#include "tools/safeviewer/sealedtext.h"

#include <algorithm>
#include <climits>

#include "core/general/lines.h"
#include "core/general/numbertexts.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

// A line that begins with "[" and whose first eight characters are the marker (any case).
bool beginswithmarker(const std::string& line, const char* marker) {
    return !line.empty() && line[0] == '[' && sametext(line.substr(0, 8), marker);
}

} // namespace

std::string sealedtext(const std::string& ciphertext) {
    tio* io = getio();
    const std::string block = io != nullptr ? io->base64encode(ciphertext, 68) : std::string();
    return "[Safe]--{ Password protected content - " + thousands(int(std::min<size_t>(block.size(), INT_MAX))) +
           " b }" + crlf + block + crlf + "[halt]--{ End of protected content }" + crlf;
}

bool issealed(const std::string& content) {
    // A marker cut off by this limit is not found: its eight characters must fit, so it may start
    // at offset 992 at the latest.
    const std::string head = content.substr(0, 1000);
    for (size_t at = head.find('['); at != std::string::npos; at = head.find('[', at + 1))
        if (sametext(head.substr(at, 8), "[Safe]--")) return true;
    return false;
}

std::string sealedblock(const std::string& content) {
    std::string block, line;
    bool inside = false;
    for (int pos = 1; nextline(pos, content, line);) {
        if (!inside) {
            // The start line only switches collecting on and is not added itself. Lines before it,
            // such as the text of a mail, are skipped.
            inside = beginswithmarker(line, "[Safe]--");
            continue;
        }
        // Without an end line, collecting runs on to the last line.
        if (beginswithmarker(line, "[halt]--")) break;
        block += line;
    }
    return block;
}

std::string sealpassword(const std::string& password) {
    return tmisc::middlepart(password, sealpasswordlimit);
}

} // namespace tolvex
