// The header of every HTTP response the program's servers send, and the response-code
// reader of the clients.
#pragma once

#include <string>

namespace tolvex {

// Inserts the header in front of header's text: status line, date, last-modified (when
// given), server, content type, content length (when asked), the no-cache lines (when
// asked), "Connection: close", the realm for 401, then the empty line.
void responseheader(std::string& header, const std::string& content, bool contentlength, bool nocache, int status,
                    const std::string& mimetype, const std::string& name, const std::string& lastmodified,
                    const std::string& servername);
void httpresponseheader(std::string& header, const std::string& content, bool nocache, int status,
                        const std::string& mimetype, const std::string& name, const std::string& lastmodified,
                        const std::string& servername);
// A page: the content with a no-cache 200 header; without content the 404 error response.
void pageresponse(std::string& header, std::string& content, const std::string& name, const std::string& page);
// The web error page of the status (its 404 page when it has none) and its header.
void errorresponse(std::string& header, std::string& content, int status);
// The three characters after the first blank of the first line as a number; the default
// when that line has no blank.
int responsecode(const std::string& response, int defaultcode);
int httpstatuscode(const std::string& response);

} // namespace tolvex
