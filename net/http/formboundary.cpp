/*
 * Pulls the multipart boundary out of a request's header text. It walks the lines to the first
 * content-type line, checks the kind named there, and cuts the next token down to what follows its
 * "=". Failure, an exception included, ends in false with an empty boundary.
 */
#include "net/session/netsession.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/textroutines.h"

namespace tolvex {

namespace {

bool isblankortab(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The "content-type" header's value must begin with "multipart/form-data;" (any case); the
// boundary is the next blank-separated token after it, less everything up to its first "=".
bool tnetsession::formboundary(const std::string& header, std::string& boundary) {
    boundary.clear();
    try {
        const std::string name = "content-type:", kind = "multipart/form-data;";
        int position = 1;
        std::string line;
        while (nextline(position, header, line)) {
            if (!sametext(copy(line, 1, static_cast<int>(name.size())), name)) continue;
            size_t at = name.size();
            while (at < line.size() && isblankortab(line[at]))
                ++at;
            // The first content-type line decides: another kind on it ends the search, and later
            // lines are not tried.
            if (!sametext(line.substr(at, kind.size()), kind)) return false;
            at += kind.size();
            while (at < line.size() && isblankortab(line[at]))
                ++at;
            size_t end = at;
            while (end < line.size() && !isblankortab(line[end]) && line[end] != '\r')
                ++end;
            std::string token = line.substr(at, end - at);
            // For the value "multipart/form-data; boundary=AbC" the token is "boundary=AbC" and
            // "AbC" is left; a token without "=" is kept whole.
            const size_t equals = token.find('=');
            if (equals != std::string::npos) token.erase(0, equals + 1);
            boundary = token;
            return !boundary.empty();
        }
    } catch (...) {
        swallowed();
        boundary.clear();
    }
    return false;
}

} // namespace tolvex
