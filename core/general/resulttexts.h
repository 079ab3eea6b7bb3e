// The program's two result vocabularies: the download status codes of the network clients
// (HTTP codes and our own 900s) and the general error codes every other routine reports.
#pragma once

#include <string>

namespace tolvex {

// The text of a download status code; false and empty for a code without one.
bool downloadstatustext(int code, std::string& text);
bool hasdownloadstatus(int code, std::string& text);
// The status text, or "Unexpected error".
std::string downloadstatusmessage(int code);
// "903 - Timed Out"; the text markup-escaped when asked.
std::string downloadstatusline(int code, bool escape);
int downloadstatusrange(); // the translation service looks at codes below this
// range 0: codes 0-899, 1: codes 900-999, other: code 0 only. Each code with a text as
// prefix, code, separator, text, suffix.
std::string statuslines(int range, const std::string& prefix, const std::string& separator, const std::string& suffix);

bool errortext(int code, std::string& text);
int errortextcount();
// The code whose error text equals the text without regard to case; -1 and false for none.
bool errortextcode(const std::string& text, int& code);
int errorcodeoftext(const std::string& text);
// "1,234 - Unknown Error": the error text, else the download status text, else the caption
// of "unknown error"; a table text is markup-escaped when asked.
std::string resulttext(int code, bool escape);

} // namespace tolvex
