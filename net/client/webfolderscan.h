// The web folder scan: fetches a page of links over HTTP and lists the links whose file names
// match a mask, with absolute addresses and the sizes written after them. The page comes from
// outside: it is capped in size, in entries, and only "http://" addresses are taken.
#pragma once

#include "net/client/clientredirect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class twebfolderscan : public tobjectex {
public:
    static constexpr int64_t maxpage = 1048576; // bytes; beyond it the fetch ends with 919
    static constexpr size_t maxentries = 10000;

    twebfolderscan();
    ~twebfolderscan() override;

    // The address followed by the mask ("http://host/music/*.au*;*.wav*"), fetched without
    // waiting; the done notice follows. False when no fetch started (the lists are empty then).
    bool scanwebfolder(const std::string& addressmask);
    void cancel();
    bool isbusy() const { return !client.isidle(); }

    // The links of a page at an address that match the mask, in page order.
    static void parse(const std::string& page, const std::string& pageurl, const std::string& mask,
                      std::vector<std::string>& names, std::vector<std::string>& urls, std::vector<int64_t>& sizes);

    tclientredirect client;
    std::string pageurl, mask;
    std::vector<std::string> names, urls;
    std::vector<int64_t> sizes;
    int32_t resultcode = 0;
    // Once a fetch has ended: true when the page came whole (the lists may still be empty).
    std::function<void(bool ok)> ondone;

private:
    void done(tobjectex* sender);
};

} // namespace tolvex
