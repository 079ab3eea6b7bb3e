/*
 * Turns result codes into texts and back through two constant tables. Download statuses are found
 * by a linear search over pairs, general errors by using the code as an index. The way back from
 * an error text goes through a lower-case map built on first use. resulttext joins both tables;
 * their codes do not overlap, as errors run from 0 to 50 and statuses from 200 up, apart from the
 * INT_MIN row.
 */
#include "core/general/resulttexts.h"

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"

#include <array>
#include <climits>
#include <unordered_map>
#include <utility>

namespace tolvex {

namespace {

// Each code appears once, though a text may not: 302 and 303 share one. The INT_MIN row is matched
// like the others and neither ends the table nor serves as a fallback.
constexpr std::pair<int, const char*> statustable[] = {
    {200, "OK"},
    {206, "Partial Download"},
    {300, "Moved"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "Moved Temporarily"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Authorization Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {416, "Requested Range Not Satisfiable"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {900, "No Data"},
    {901, "Address Not Found"},
    {902, "Connection Failed"},
    {903, "Timed Out"},
    {904, "Cancelled"},
    {905, "Bad file name"},
    {906, "File in use / access denied"},
    {907, "Out of disk space"},
    {908, "Out of memory"},
    {909, "IP Banned"},
    {910, "Task Failed"},
    {911, "Bot Banned"},
    {912, "Invalid Url"},
    {913, "Header Exceeds Limit"},
    {914, "File Exists"},
    {915, "Skipped"},
    {916, "Capacity reached"},
    {917, "Transfer Broken"},
    {918, "Unstable"},
    {919, "Download Exceeds Limit"},
    {920, "Redirect Limit"},
    {INT_MIN, "-"},
};

// The position is the code, so removing or inserting a row renumbers the ones after it. The empty
// rows 25 and 27 keep their places but count as codes without a text.
constexpr std::array<const char*, 51> errortable = {
    "Unexpected error",
    "File in use / access denied",
    "Not found",
    "Bad file name",
    "File not found",
    "Unknown format",
    "Task cancelled",
    "Path not found",
    "Out of memory",
    "Index out of range",
    "Data corrupt",
    "Unsupported format",
    "Access Denied",
    "Out of disk space",
    "A program exists with that name",
    "Use another",
    "Send to failed",
    "Capacity reached",
    "No files found",
    "Unsupported encoding",
    "Unsupported decoding",
    "Empty",
    "Locked",
    "Task failed",
    "Task successful",
    "",
    "Task Timed Out",
    "",
    "OK",
    "Read Only",
    "Repeat",
    "Busy",
    "Ready",
    "Working",
    "Searching",
    "No further matches found",
    "Access Granted",
    "Failed",
    "Deleted",
    "Skipped",
    "Extension not allowed",
    "Saved",
    "No content present",
    "Invalid syntax",
    "Unterminated line",
    "Unterminated string",
    "Undefined Object",
    "Privileges Modified",
    "Connection Failed",
    "Timed Out",
    "No Printer",
};

} // namespace

bool downloadstatustext(int code, std::string& text) {
    text.clear();
    for (const auto& [c, t] : statustable)
        if (c == code) {
            text = t;
            return true;
        }
    return false;
}

// An exception on the way, such as a failed allocation, becomes the answer for an unknown code.
bool hasdownloadstatus(int code, std::string& text) {
    try {
        return downloadstatustext(code, text);
    } catch (...) {
        swallowed();
        text.clear();
        return false;
    }
}

std::string downloadstatusmessage(int code) {
    std::string text;
    return downloadstatustext(code, text) ? text : "Unexpected error";
}

std::string downloadstatusline(int code, bool escape) {
    const std::string text = downloadstatusmessage(code);
    return std::to_string(code) + " - " + (escape ? escapemarkup(text) : text);
}

int downloadstatusrange() {
    return 1000;
}

std::string statuslines(int range, const std::string& prefix, const std::string& separator, const std::string& suffix) {
    // For a range other than 0 or 1 the loop visits code 0 alone, which has no status text, so the
    // result is empty. Range 1 gives 21 pieces, 900 to 920.
    int first = 0, last = 0;
    if (range == 0) last = 899;
    if (range == 1) first = 900, last = 999;
    std::string out, text;
    for (int code = first; code <= last; ++code)
        if (downloadstatustext(code, text)) out += prefix + std::to_string(code) + separator + text + suffix;
    return out;
}

bool errortext(int code, std::string& text) {
    text.clear();
    // The bounds come first because the code indexes the array directly.
    if (code < 0 || code >= errortextcount()) return false;
    text = errortable[code];
    return !text.empty();
}

int errortextcount() {
    return static_cast<int>(errortable.size());
}

bool errortextcode(const std::string& text, int& code) {
    // Built once: the texts by their lower-case form.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        // Empty rows are left out, so an empty text finds nothing instead of code 25.
        for (int i = 0; i < errortextcount(); ++i)
            if (*errortable[i] != '\0') m.emplace(lowercase(errortable[i]), i);
        return m;
    }();
    const auto it = index.find(lowercase(text));
    // code is set on both paths, and errorcodeoftext relies on that. "ACCESS DENIED" gives 12.
    code = it == index.end() ? -1 : it->second;
    return code >= 0;
}

int errorcodeoftext(const std::string& text) {
    int code;
    errortextcode(text, code);
    return code;
}

std::string resulttext(int code, bool escape) {
    std::string text;
    // 904 lies beyond the error table, so the status table answers with "Cancelled". The fallback
    // caption below is not escaped.
    if (errortext(code, text) || downloadstatustext(code, text)) {
        if (escape) text = escapemarkup(text);
    } else {
        text = captiontext("unknown error");
    }
    return thousands(code) + " - " + text;
}

} // namespace tolvex
