// Addresses split into their parts for the HTTP clients, the servers and the page viewer,
// and the file-name helpers of the same seam.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

struct tparseurl {
    std::string host;      // host name, or the drive letter of a local path
    std::string path;      // begins and ends with "/"
    std::string filename;  // after the path's last "/" up to the query or fragment
    std::string extension; // after the file name's last "."
    std::string query;     // from "?" up to the fragment
    std::string fragment;  // from "#" to the end
    uint16_t port = 0;
    std::string fulladdress;  // host[:port]path file query fragment, no scheme
    std::string hostwithport; // the full address's host and port part
    uint32_t ip = 0;          // first octet in the low byte, with flag 0x40
    std::string scheme;       // lower case without ":", empty when none
};

enum : int {
    pufragmentnotquery = 0x100, // "#" is an ordinary character
    pukeepslashes = 0x80,
    puresolveip = 0x40,
    puastext = 0x20, // the address is taken whole, not its first token
    punofull = 0x10,
    punodots = 8,
    punoport = 4,
    punofragment = 2,
    punoquery = 1,
};

void clearparseurl(tparseurl& record);
tparseurl parseurl(const std::string& address, const std::string& base, int flags);
tparseurl parseurlport(const std::string& address, const std::string& base, int defaultport, int flags);
tparseurl parseurlex(const std::string& address, const std::string& base, int explicitport, int defaultport, int flags);
// "\" becomes "/", "." segments go, ".." removes itself and the segment before it.
std::string normalizedots(const std::string& path);
// Every run of the character becomes one.
void squeezechar(std::string& text, char c);
// The first blank-separated or quoted token within start..end (1-based; end below 1 means
// the whole text). On success start is its first position and end its length.
bool firsttoken(const std::string& text, int& start, int& end);
// A single name (path false) or a path made safe as a file name.
std::string safefilename(const std::string& text, bool path);
bool isvalidpath(const std::string& text);
bool iscontrolchar(unsigned char c);
bool iscontrolchar2(unsigned char c);

} // namespace tolvex
