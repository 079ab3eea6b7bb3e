// The files a web server's folder listing page links to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// address with mask: "host/files/*.zip" (mask "*" when none). Downloads the listing page and
// collects each link matching the mask: its name, its address and the size written after it.
// False unless the address and the names or the addresses list are given, or the page is empty.
bool webfolderscan(const std::string& addressmask, std::vector<std::string>* names, std::vector<int64_t>* sizes,
                   std::vector<std::string>* addresses);
// The link scan of a downloaded page: pageaddress resolves relative links, hostaddress
// ("http://host:81") goes in front of links that begin with "/".
void webfolderscanpage(const std::string& page, const std::string& mask, const std::string& pageaddress,
                       const std::string& hostaddress, std::vector<std::string>* names, std::vector<int64_t>* sizes,
                       std::vector<std::string>* addresses);

} // namespace tolvex
