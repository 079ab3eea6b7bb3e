/*
 * Lists the files that a web folder's index page links to. scanwebfolder() splits its argument
 * into a page address and a name mask and fetches the page; when the fetch ends, done() has
 * parse() go through the links and then reports success or failure. Names, addresses and sizes go
 * into three vectors in which the same index means the same file, so they have to be filled and
 * cleared together.
 */
#include "net/client/webfolderscan.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/timers/tickclock.h"

#include <algorithm>
#include <cctype>

namespace tolvex {

namespace {

// Changes no lengths, so a position found in the lowered copy also holds in the original text. The
// cast is needed because tolower() is undefined for negative values.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of href inside one tag's text, quoted or not; empty without one.
std::string hrefof(const std::string& tag) {
    const std::string low = lower(tag);
    size_t at = low.find("href");
    while (at != std::string::npos) {
        size_t p = at + 4;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
                ++p;
            if (p >= tag.size()) return "";
            if (tag[p] == '"' || tag[p] == '\'') {
                const size_t end = tag.find(tag[p], p + 1);
                return end == std::string::npos ? "" : tag.substr(p + 1, end - p - 1);
            }
            size_t end = p;
            while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
                ++end;
            return tag.substr(p, end - p);
        }
        // An "href" without an equals sign is passed over, so in a tag with hreflang="en" href="x"
        // the first hit is skipped and x is found.
        at = low.find("href", at + 4);
    }
    return "";
}

// The absolute "http://" address of a link on the page, or empty for any other scheme.
std::string absolute(const std::string& link, const std::string& pageurl) {
    const std::string low = lower(link);
    if (low.rfind("http://", 0) == 0) return link;
    const size_t colon = link.find(':'), slash = link.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return ""; // another scheme
    if (link.rfind("//", 0) == 0) return "http:" + link;
    const size_t hoststart = pageurl.find("://");
    if (hoststart == std::string::npos) return "";
    const size_t pathstart = pageurl.find('/', hoststart + 3);
    const std::string host = pageurl.substr(0, pathstart);
    if (!link.empty() && link[0] == '/') return host + link;
    std::string folder = pathstart == std::string::npos ? host + "/" : pageurl;
    const size_t cut = folder.find_first_of("?#");
    if (cut != std::string::npos) folder.resize(cut);
    folder.resize(folder.rfind('/') + 1);
    return folder + link;
}

// The last path element of an address, without query or fragment.
std::string lastelement(std::string url) {
    const size_t cut = url.find_first_of("?#");
    if (cut != std::string::npos) url.resize(cut);
    const size_t slash = url.find_last_of("/\\");
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The last run of digits and commas in the text before the next tag; -1 without one.
int64_t sizeafter(const std::string& page, size_t from) {
    const size_t end = std::min(page.find('<', from), page.size());
    int64_t found = -1;
    size_t p = from;
    while (p < end) {
        while (p < end && !std::isdigit(static_cast<unsigned char>(page[p])))
            ++p;
        if (p >= end) break;
        int64_t value = 0;
        bool whole = true;
        size_t q = p;
        for (; q < end && (std::isdigit(static_cast<unsigned char>(page[q])) || page[q] == ','); ++q)
            if (page[q] != ',') {
                // Past this bound another digit could overflow. The run is still read to its end
                // but not used.
                if (value > (INT64_MAX - 9) / 10) whole = false;
                else value = value * 10 + (page[q] - '0');
            }
        // A number glued to letters ("mp3", "12-Jan") is no size.
        const bool alone = (p == from || std::isspace(static_cast<unsigned char>(page[p - 1]))) &&
                           (q >= end || std::isspace(static_cast<unsigned char>(page[q])));
        if (whole && alone) found = value;
        p = q;
    }
    return found;
}

} // namespace

twebfolderscan::twebfolderscan() {
    // A longer page ends the fetch with 919, which done() reports as a failure.
    client.sizelimit = maxpage * msfixed;
    client.callerdone = notifyof<&twebfolderscan::done>(this);
}

twebfolderscan::~twebfolderscan() {
    try {
        // Cleared before the cancel, so the end of the fetch can't call done() on an object that
        // is being destroyed.
        client.callerdone = {};
        client.cancel();
    } catch (...) {
        swallowed();
    }
}

bool twebfolderscan::scanwebfolder(const std::string& addressmask) {
    try {
        names.clear();
        urls.clear();
        sizes.clear();
        resultcode = 0;
        if (!client.isidle()) client.cancel();
        const size_t slash = addressmask.rfind('/');
        const size_t scheme = addressmask.find("://");
        if (slash == std::string::npos || (scheme != std::string::npos && slash < scheme + 3)) return false;
        pageurl = addressmask.substr(0, slash + 1);
        mask = addressmask.substr(slash + 1);
        if (scheme == std::string::npos) pageurl = "http://" + pageurl;
        return client.fetch(pageurl);
    } catch (...) {
        swallowed();
        return false;
    }
}

void twebfolderscan::cancel() {
    client.cancel();
}

void twebfolderscan::done(tobjectex*) {
    try {
        resultcode = client.resultcode;
        const bool ok = resultcode == 200;
        // No receive hook is set, so receivedcontent holds the whole page. After any other result
        // the lists stay empty, as scanwebfolder() left them.
        if (ok) parse(client.receivedcontent, pageurl, mask, names, urls, sizes);
        client.receivedcontent.clear();
        if (ondone) ondone(ok);
    } catch (...) {
        swallowed();
    }
}

void twebfolderscan::parse(const std::string& page, const std::string& pageurl, const std::string& mask,
                           std::vector<std::string>& names, std::vector<std::string>& urls,
                           std::vector<int64_t>& sizes) {
    names.clear();
    urls.clear();
    sizes.clear();
    const std::string low = lower(page.substr(0, size_t(maxpage)));
    size_t at = 0;
    while (names.size() < maxentries && (at = low.find("<a", at)) != std::string::npos) {
        const size_t tagend = low.find('>', at);
        if (tagend == std::string::npos) break;
        // "<abbr>" and the like are no links.
        if (at + 2 < low.size() && !std::isspace(static_cast<unsigned char>(low[at + 2]))) {
            at += 2;
            continue;
        }
        const std::string address = absolute(trim(hrefof(page.substr(at, tagend - at))), pageurl);
        const size_t close = low.find("</a", tagend);
        // The size is looked for behind the closing tag. Without "</a" the search starts right
        // after the opening tag; with an unclosed "</a" it starts at the end of the text.
        const size_t after = close == std::string::npos ? tagend + 1 : std::min(low.find('>', close), low.size() - 1) + 1;
        // Moved on before the tests below, so a link that is skipped can't be found again.
        at = after;
        if (address.empty()) continue;
        const std::string name = lastelement(address);
        // Links to folders and to sorted views, such as "../" or "?C=N", have no last element and
        // drop out here.
        if (name.empty() || !matchmasks(name, mask)) continue;
        names.push_back(name);
        urls.push_back(address);
        // A file without a readable size is listed with 0.
        sizes.push_back(std::max<int64_t>(sizeafter(page, after), 0));
    }
}

} // namespace tolvex
