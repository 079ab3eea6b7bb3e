// Replies of the small tool servers (the LAN tools web panel, the print server): a page they
// made, or the 404 page for everything else.
#pragma once

#include <string>

namespace tolvex {

// The HTTP date of now, empty before the date service exists.
std::string httpnow();

// Status 200 keeps the body under the given MIME name; any other status becomes the 404 page.
// No-cache, Last-Modified now, the program's server name.
void toolreply(int status, const std::string& mimename, std::string& header, std::string& body);

} // namespace tolvex
