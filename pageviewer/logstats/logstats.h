// Reading the lines of a server access log for the log statistics report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

// One access-log line: true when it was read up to its bytes field. The referrer is "-" when
// none was read; bytes are fixed point, never negative ("-" reads as 0). A request line "-"
// reads as a GET of "?" with status 900 and 0 bytes.
bool parselogline(std::string_view line, std::string& client, std::string& referrer, int64_t& bytes, int32_t& status,
                  std::string& target, std::string& method);

// The time of a line: what lies between the last "[" before the first "]" and that "]", with
// "/" as "-" and the first ":" as ", ". False when the line has no such brackets.
bool logdatetext(std::string_view line, std::string& date);

} // namespace tolvex
