/*
 * Downloads a web server's listing page and gathers the links whose extension fits a mask.
 * webfolderscan splits the mask from the address, normalises the rest with parseurl, fetches the
 * page through the tmisc service and hands it to webfolderscanpage. That scan walks the page once,
 * byte by byte, remembering whether it is inside a tag and which link still waits for a size. The
 * lists are filled side by side, so equal indexes belong to one file, and a list given as null is
 * left out.
 */
#include "core/general/webfolderscan.h"

#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/parseurl.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"

#include <cctype>

namespace tolvex {

namespace {

constexpr size_t maxsizetext = 50;
constexpr size_t maxpage = 64u * 1024 * 1024;

bool isdigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void webfolderscanpage(const std::string& page, const std::string& mask, const std::string& pageaddress,
                       const std::string& hostaddress, std::vector<std::string>* names, std::vector<int64_t>* sizes,
                       std::vector<std::string>* addresses) {
    // Tags are recognised in the lowered copy, while targets are cut from page to keep their case.
    // Lowering changes bytes in place, so an index fits both.
    const std::string lower = lowercase(page.substr(0, maxpage));
    bool intag = false, inlink = false;
    size_t valuestart = std::string::npos;
    long waiting = -1; // the index of the target still waiting for its size
    long taken = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
        const char c = lower[i];
        if (!intag && c == '<') {
            intag = true;
            // The blank after the "a" keeps tags such as "<abbr" from counting as links.
            inlink =
                i + 2 < lower.size() && lower[i + 1] == 'a' && std::isspace(static_cast<unsigned char>(lower[i + 2]));
            valuestart = std::string::npos;
            continue;
        }
        if (!intag) continue;
        if (c == '=' && inlink) {
            valuestart = i + 1;
            continue;
        }
        if (c != '>') continue;
        intag = false;
        if (inlink && valuestart != std::string::npos) {
            const std::string target = linktarget(page.substr(valuestart, i - valuestart), hostaddress);
            const std::string ext = extractext(target, false);
            // The mask is tried on the extension with its dot, not on the whole name, and a target
            // without an extension is passed over.
            if (!ext.empty() && matchmasks("." + ext, mask)) {
                const tparseurl parsed = parseurl(target, pageaddress, 0);
                if (names) names->push_back(parsed.filename.empty() ? parsed.path + parsed.filename : parsed.filename);
                if (addresses) addresses->push_back("http://" + parsed.fulladdress);
                // The entry stays 0 when no size turns up. sizes must be empty when the scan
                // starts, because waiting counts the targets from 0.
                if (sizes) sizes->push_back(0);
                waiting = taken++;
            }
        }
        inlink = false;
        // A number right after a tag belongs to the target taken last, unless it is a date
        // or a shortened size.
        if (waiting >= 0 && i + 1 < lower.size() && isdigit(lower[i + 1])) {
            std::string digits;
            bool abandoned = false;
            // After "<td>", the text "2024-01-05" is abandoned at its dash and the target goes on
            // waiting; "12345" after a later tag is then taken as its size. Other bytes are
            // skipped, so "1,234" reads as 1234.
            for (size_t j = i + 1; j < lower.size() && j <= i + maxsizetext; ++j) {
                const char d = lower[j];
                if (d == '<' || d == ' ') break;
                if (d == '-' || d == '.') abandoned = true;
                // Eighteen digits always fit in 64 bits, so stoll cannot throw for range.
                if (isdigit(d) && digits.size() < 18) digits += d;
            }
            if (!abandoned && !digits.empty()) {
                if (sizes && waiting < static_cast<long>(sizes->size())) (*sizes)[waiting] = std::stoll(digits);
                waiting = -1;
            }
        }
    }
}

bool webfolderscan(const std::string& addressmask, std::vector<std::string>* names, std::vector<int64_t>* sizes,
                   std::vector<std::string>* addresses) {
    try {
        if (addressmask.empty() || (names == nullptr && addresses == nullptr)) return false;
        std::string folder = addressmask, mask = "*";
        for (size_t i = addressmask.size(); i-- > 0;) {
            const char c = addressmask[i];
            if (c == '/' || c == '?' || c == '\\') break;
            if (c == '*') {
                mask = addressmask.substr(i);
                folder = addressmask.substr(0, i);
                break;
            }
        }
        const tparseurl parsed = parseurl("http://" + folder, "", 0);
        const std::string pageaddress = "http://" + parsed.fulladdress;
        std::string host = "http://" + parsed.hostwithport;
        // Links that begin with "/" are appended to host, so a slash left here would be doubled.
        while (!host.empty() && (host.back() == '/' || host.back() == '\\'))
            host.pop_back();
        tmisc* misc = getmisc();
        if (misc == nullptr) return false;
        std::string address = pageaddress, page, error;
        int status = 0;
        misc->downloadurl(address, page, 0, status, error);
        if (page.empty()) return false;
        webfolderscanpage(page, mask, pageaddress, host, names, sizes, addresses);
        // True says that a page was scanned, even if no link matched.
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
