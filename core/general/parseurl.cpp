/*
 * Splits an address into scheme, host, port, path, file name, query and fragment, and holds the
 * token, dot-segment and file-name helpers that go with it. parseurl and parseurlport only fill in
 * defaults for parseurlex, which walks the text from left to right with one position p, each step
 * starting where the previous one stopped. It then fills gaps from the base address, normalizes
 * the path and joins the full address from the finished parts.
 */
#include "core/general/parseurl.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/schemeport.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tolvex {

namespace {

bool isblank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isslash(char c) {
    return c == '/' || c == '\\';
}

// std::isalpha is undefined for negative values, which a plain char can hold for bytes above 127,
// hence the cast.
bool isletter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The length of a scheme prefix at p ("http:/"): 3 to 5 letters, ":" and "/"; 0 for none.
size_t schemelength(const std::string& s, size_t p) {
    // Counting goes on to 6 so that a longer word is refused rather than cut to 5 letters. The
    // minimum of 3 keeps a drive such as "c:/" from passing as a scheme.
    size_t n = 0;
    while (p + n < s.size() && n <= 5 && isletter(s[p + n]))
        ++n;
    if (n < 3 || n > 5 || p + n + 1 >= s.size() || s[p + n] != ':' || s[p + n + 1] != '/') return 0;
    return n;
}

void replaceall(std::string& s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
}

} // namespace

void clearparseurl(tparseurl& record) {
    record = tparseurl{};
}

tparseurl parseurl(const std::string& address, const std::string& base, int flags) {
    return parseurlport(address, base, 80, flags);
}

tparseurl parseurlport(const std::string& address, const std::string& base, int defaultport, int flags) {
    return parseurlex(address, base, 0, defaultport, flags);
}

// An explicit port of 0 means none; another value beats the ports found in the address, its scheme
// or the base. An exception gives a record with empty texts and port 0, and so does a blank
// address unless it is taken whole.
tparseurl parseurlex(const std::string& address, const std::string& base, int explicitport, int defaultport,
                     int flags) {
    tparseurl r;
    try {
        std::string text = address;
        std::string basetext = base;
        // The byte 1 stands in for "#" so that the searches below find no fragment; the last step
        // turns it back in the text fields. The base is treated alike because its parts can end up
        // in the result.
        if (flags & pufragmentnotquery) {
            replaceall(text, '#', '\1');
            replaceall(basetext, '#', '\1');
        }
        if (!(flags & puastext)) {
            // An end of 0 asks for the whole text; afterwards end holds the token's length, no
            // longer a position.
            int start = 1, end = 0;
            if (!firsttoken(text, start, end)) return r;
            text = copy(text, start, end);
        }
        r.path = "/";
        r.port = static_cast<uint16_t>(defaultport);

        size_t p = 0;
        bool hashost = false;
        // Every scheme prefix is skipped; the first names the scheme and the port.
        while (size_t n = schemelength(text, p)) {
            if (!hashost) {
                r.scheme = lowercase(text.substr(p, n));
                r.port = static_cast<uint16_t>(schemeport(defaultport, defaultport, r.scheme));
            }
            hashost = true;
            p += n + 1;
            for (int i = 0; i < 2 && p < text.size() && isslash(text[p]); ++i)
                ++p;
        }
        // Two leading slashes without a scheme also introduce a host; the scheme stays empty and
        // the port stays the default unless one follows the host.
        if (!hashost && text.size() >= p + 2 && isslash(text[p]) && isslash(text[p + 1])) {
            hashost = true;
            p += 2;
        }
        bool drive = false;
        // For "c:\docs\a.txt" the host is "c" and p moves on to the first slash, so that the path
        // becomes "/docs/".
        if (!hashost && text.size() >= p + 3 && isletter(text[p]) && text[p + 1] == ':' && isslash(text[p + 2])) {
            r.host = text.substr(p, 1);
            drive = true;
            p += 2;
        }
        if (hashost) {
            // An IPv6 literal keeps its brackets: its colons are not the port's.
            size_t close = p < text.size() && text[p] == '[' ? text.find(']', p) : std::string::npos;
            // A bracket that closes only after the first slash, "?" or "#" is not part of the
            // host.
            if (close != std::string::npos && close > firstof(text, "/\\?#", p)) close = std::string::npos;
            const size_t e = firstof(text, "/:\\?#", close == std::string::npos ? p : close);
            const size_t hostend = e == std::string::npos ? text.size() : e;
            r.host = text.substr(p, hostend - p);
            p = hostend;
            if (p < text.size() && text[p] == ':') {
                const size_t pe = firstof(text, "/\\?#", p + 1);
                const size_t portend = pe == std::string::npos ? text.size() : pe;
                r.port = static_cast<uint16_t>(std::clamp(texttoint(text.substr(p + 1, portend - p - 1)), 0, 65535));
                p = portend;
            }
        }
        // Path and file name up to the query or fragment.
        const size_t qf = firstof(text, "?#", p);
        const std::string rest = text.substr(p, qf == std::string::npos ? std::string::npos : qf - p);
        const size_t lastslash = lastof(rest, "/\\");
        std::string path = lastslash == std::string::npos ? std::string() : rest.substr(0, lastslash + 1);
        r.filename = lastslash == std::string::npos ? rest : rest.substr(lastslash + 1);
        if (qf != std::string::npos) {
            // The first of the two marks decides: after "?" a later "#" still starts a fragment,
            // but after "#" a "?" is just part of the fragment.
            if (text[qf] == '?') {
                const size_t hash = text.find('#', qf);
                r.query = text.substr(qf, hash == std::string::npos ? std::string::npos : hash - qf);
                if (hash != std::string::npos) r.fragment = text.substr(hash);
            } else {
                r.fragment = text.substr(qf);
            }
        }
        const size_t dot = r.filename.rfind('.');
        if (dot != std::string::npos) r.extension = r.filename.substr(dot + 1);

        replaceall(path, '\\', '/');
        if (!(flags & pukeepslashes)) squeezechar(path, '/');
        // The path is empty or ends with a slash here, so adding the leading one is enough to make
        // it both begin and end with "/".
        if (path.empty() || path[0] != '/') path.insert(0, "/");
        r.path = path;

        // Only an address with neither host nor drive is relative. The base is parsed with an
        // empty base of its own, which ends the recursion after one level.
        if (!hashost && !drive && !basetext.empty()) {
            const int baseflags = punoquery | punofragment | punofull | (flags & punodots) | (flags & puastext);
            const tparseurl b = parseurlex(basetext, "", 0, defaultport, baseflags);
            r.host = b.host;
            r.port = b.port;
            r.scheme = b.scheme;
            // Dropping the final slash of the base's path avoids a double one: "/docs/" and
            // "/img/" join to "/docs/img/".
            if (!b.path.empty()) r.path = b.path.substr(0, b.path.size() - 1) + r.path;
        }
        if (explicitport != 0) r.port = static_cast<uint16_t>(explicitport);
        // Has to follow the join, so that ".." can climb out of the base's folders: "/docs/" and
        // "/../" join to "/docs/../", which becomes "/".
        if (!(flags & punodots)) r.path = normalizedots(r.path);
        // Done before the full address is built, which therefore shows the host as a number.
        if (flags & puresolveip) {
            r.ip = texttoip(r.host);
            r.host = iptotext(r.ip);
        }
        if (!(flags & punofull)) {
            std::string full = r.host;
            // With a default of 80, port 81 gives "host:81" and port 80 just "host", unless the
            // port was given explicitly.
            if ((r.port != defaultport || explicitport != 0) && !(flags & punoport))
                full += ":" + std::to_string(r.port);
            r.hostwithport = full;
            full += r.path + r.filename;
            if (!(flags & punoquery)) full += r.query;
            if (!(flags & punofragment)) full += r.fragment;
            if (!r.host.empty() && r.path.size() <= 1 && !full.empty() && full.back() == '/') full.pop_back();
            r.fulladdress = full;
        }
        if (flags & pufragmentnotquery)
            for (std::string* f : {&r.host, &r.path, &r.filename, &r.extension, &r.query, &r.fragment, &r.fulladdress,
                                   &r.hostwithport, &r.scheme})
                replaceall(*f, '\1', '#');
    } catch (...) {
        swallowed();
        clearparseurl(r);
    }
    return r;
}

// Segments are collected on a stack that ".." pops: "/a/b/../c/" gives "/a/c/". A ".." segment
// that finds the stack empty is dropped.
std::string normalizedots(const std::string& path) {
    std::string s = path;
    replaceall(s, '\\', '/');
    const bool leading = !s.empty() && s[0] == '/';
    std::vector<std::string> segments;
    std::string tail;
    size_t p = leading ? 1 : 0;
    while (p < s.size()) {
        const size_t slash = s.find('/', p);
        if (slash == std::string::npos) {
            tail = s.substr(p); // a last segment without "/" stays as it is
            break;
        }
        const std::string segment = s.substr(p, slash - p);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        p = slash + 1;
    }
    std::string out = leading ? "/" : "";
    for (const std::string& segment : segments)
        out += segment + "/";
    return out + tail;
}

void squeezechar(std::string& text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != c || out.empty() || out.back() != c) out += ch;
    text.swap(out);
}

// A quote counts only as the token's first character. The token then may hold blanks and is
// returned without its quotes; lacking a closing quote it runs to the end, and an empty pair still
// succeeds, with length 0.
bool firsttoken(const std::string& text, int& start, int& end) {
    const int length = static_cast<int>(text.size());
    if (start < 1) start = 1;
    if (end < 1 || end > length) end = length;
    if (length == 0 || start > end) return false;
    int p = start;
    while (p <= end && isblank(text[p - 1]))
        ++p;
    if (p > end) return false;
    const char first = text[p - 1];
    int tokenstart = p, tokenend = end;
    if (first == '"' || first == '\'') {
        tokenstart = p + 1;
        tokenend = end;
        for (int q = p + 1; q <= end; ++q)
            if (text[q - 1] == first) {
                tokenend = q - 1;
                break;
            }
    } else {
        for (int q = p; q <= end; ++q)
            if (isblank(text[q - 1])) {
                tokenend = q - 1;
                break;
            }
    }
    start = tokenstart;
    // For the text "a b" c, quotes included, tokenstart is 2 and tokenend 4, which gives the
    // length 3.
    end = std::max(0, tokenend - tokenstart + 1);
    return true;
}

// Each refused character becomes "-", so the length stays the same. "a/b:c?" gives "a-b-c-" as a
// name and "a\b:c-" as a path, where separators and colons are kept.
std::string safefilename(const std::string& text, bool path) {
    std::string s = text;
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (path && c == '/') c = '\\';
        if (u < 32 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|' ||
            (!path && (c == '/' || c == ':' || c == '\\')))
            c = '-';
    }
    return s;
}

// Refuses the characters that safefilename replaces in a path, so its path results pass here. An
// empty text passes too.
bool isvalidpath(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' ||
               c == '|';
    });
}

bool iscontrolchar(unsigned char c) {
    return c < 32;
}

bool iscontrolchar2(unsigned char c) {
    return c < 32;
}

} // namespace tolvex
