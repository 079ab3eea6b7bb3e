// The routines that read and change whole HTTP message texts (header lines ended by CR LF,
// an empty line, then the body): the request line, the end of the header, byte ranges,
// Basic credentials, header-safe texts, peer addresses and default ports. The network
// session service offers them under its own name.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class thttpmessage {
public:
    // The file name a GET request asks for, lower case and URL-decoded ("index.html" for a
    // folder), and its folder path; the fragment is left out.
    static std::string requestedfile(const std::string& request, std::string* folder = nullptr);
    // Mode "g" clears the four parts and reads them from the first line (method up to the
    // first blank, target up to the second, protocol up to the first "/" after it, version
    // to the line's end); mode "s" writes every part that is not "*" into the first line in
    // place, in the order method, target, protocol, version, and moves length by the size
    // change. False (and in mode "g" empty parts) when the first line lacks two blanks and
    // a "/" in its third part.
    static bool splitrequestline(std::string& message, int& length, std::string& version, std::string& protocol,
                                 std::string& target, std::string& method, const std::string& mode);
    static bool setrequestline(std::string& message, int& length, std::string version, std::string protocol,
                               std::string target, std::string method, const std::string& mode);
    // True when the text holds an empty line; position counts the header's characters with
    // its final line break pair (LF LF or CR LF CR LF, whichever comes first).
    static bool headerend(const std::string& message, int& position);
    // A "Range: " value beginning with "bytes", unless a validator is given and the
    // "If-Range: " value differs from it.
    static bool rangerequested(const std::string& message, const std::string& validator);
    // The first range of "bytes=": start and length (0 means to the end), as fixed-point or
    // plain bytes. False, and the whole entity served, for a range without a first number,
    // with an end below its start, or with numbers that do not fit.
    static bool byterange64(const std::string& message, int64_t& start, const std::string& validator, int64_t& length);
    static bool byterange(const std::string& message, int32_t& start, const std::string& validator, int32_t& length);
    static void setacceptranges(std::string& message);
    static bool multipartboundary(const std::string& message, std::string& boundary);
    static void basiccredentials(const std::string& user, const std::string& password, std::string& text);
    static void authheader(bool enabled, bool ask, std::string& text, const std::string& password,
                           const std::string& user);
    static bool authrequired(const std::string& expected) { return expected != "*"; }
    static bool hascredentials(const std::string& text) { return !text.empty(); }
    // The given text up to its first blank against the expected one, in time that depends on
    // the expected text only; "*" accepts anything, an empty expected text nothing.
    static bool checkcredentials(const std::string& given, const std::string& expected);
    // The credentials of the header's "Authorization: " line in the Basic scheme, whose name
    // is matched in any case, with the blanks before the value skipped; false for another
    // scheme or no line.
    static bool basicgiven(const std::string& header, std::string& credentials);
    // The first line with every character outside blank, "(" to ";", "@" to "[", "]", "_"
    // and "a" to "z" made "_".
    static void headersafe(const std::string& text, std::string& safe);
    static bool peeraddress(int socket, uint32_t& address);
    // The leading digits of a length value as bytes (capped where a fixed-point count of them
    // would overflow); -1 when it has none, 0 for a negative value.
    static int64_t lengthvalue(const std::string& text);
    // "http": the fallback (80 when not positive); "https": 443; another scheme its TCP
    // service port; else the default.
    static int defaultport(int defaultport, int fallback, const std::string& scheme);
};

// The 1-based position of the last character of the first LF LF or CR LF CR LF.
bool findheaderend(const std::string& text, int& position);

} // namespace tolvex
