// Stand-ins for the number routines that arrive with the services issue; removed when they land.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex::pending {
int texttoint(const std::string& text);
int datetimeminutes(double datetime);
int64_t texttofixed(const std::string& text);
std::string numtotext(long double number);
bool nextline(int& position, const std::string& text, std::string& line);
} // namespace tolvex::pending

namespace tolvex {
using pending::datetimeminutes;
using pending::nextline;
using pending::numtotext;
using pending::texttofixed;
using pending::texttoint;
} // namespace tolvex
