// Address forms, kinds, joining and anchors, and the resolver of internal names.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "imaging/codecs/ico.h"
#include "imaging/loading/imageload.h"
#include "net/web/html.h"
#include "net/web/virtualfiles.h"
#include "platform/sys/files.h"
#include "toolkit/icons/systemimages.h"

#include <algorithm>

namespace tolvex {

namespace {

bool isletter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only the text is lowered here, so the prefix has to be passed in lower case already; "MAILTO:x"
// matches "mailto:", but a prefix with capitals would match nothing.
bool startswithnocase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && lowercase(text.substr(0, prefix.size())) == prefix;
}

// The length of a leading "scheme://" (letters, digits, "+", "-", "." after a letter), else 0.
size_t schemelength(const std::string& text) {
    if (text.empty() || !isletter(text[0])) return 0;
    size_t i = 1;
    while (i < text.size() && (isletter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    // One letter before ":" is a drive.
    if (i < 2 || text.compare(i, 3, "://") != 0) return 0;
    return i + 3;
}

// The slash after the colon is required, so "c:\x" passes while "c:x" is left to be read as a host
// or a relative name.
bool isdrivepath(const std::string& text) {
    return text.size() >= 3 && isletter(text[0]) && text[1] == ':' && (text[2] == '/' || text[2] == '\\');
}

// The search resumes behind the inserted text, so a replacement is not itself replaced again:
// "&amp;amp;" becomes "&amp;" and stops there. An empty "from" must not be passed, since it would
// match at each new position without end.
void replaceall(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A path of the normal form: "/" only, runs of slashes as one, "." and ".." steps gone.
std::string normalpath(std::string path) {
    // Backslashes are turned first, so that a mixed run such as "\/" counts as one run for
    // squeezechar and normalizedots meets a single kind of separator.
    std::replace(path.begin(), path.end(), '\\', '/');
    squeezechar(path, '/');
    return normalizedots(path);
}

// The normal form without the "&amp;" step.
std::string normalform(const std::string& written) {
    if (written.empty()) return "";
    std::string text = written;
    std::string scheme;
    const size_t skip = schemelength(text);
    if (skip > 0) {
        // "http" goes; any other scheme stays, so that no client takes it for plain HTTP.
        if (lowercase(text.substr(0, skip - 3)) != "http") scheme = text.substr(0, skip);
        text.erase(0, skip);
    }
    if (scheme.empty() && isdrivepath(text)) {
        // Only the drive letter changes case; the rest keeps it (the file system is case-sensitive).
        std::string rest = text.substr(2);
        // The query is set aside before normalpath runs, because its backslashes, double slashes
        // and dots are data and must come through unchanged.
        const size_t query = rest.find('?');
        std::string tail = query == std::string::npos ? "" : rest.substr(query);
        if (query != std::string::npos) rest.erase(query);
        return std::string(1, lowercase(text.substr(0, 1))[0]) + normalpath(rest) + tail;
    }
    const tparseurl parts = parseurlport("http://" + text, "", 80, puastext | pufragmentnotquery);
    std::string host = parts.host;
    // A path without a host (a POSIX "/x") keeps its own shape.
    if (host.empty()) return scheme + normalpath(text);
    // Port 80 is the parser's default here and is left out, so "site:80/x" and "site/x" share one
    // normal form, while "site:8080/x" keeps its port.
    if (parts.port != 80 && parts.port != 0) host += ":" + std::to_string(parts.port);
    std::string path = parts.path.empty() ? "/" : parts.path;
    return scheme + host + path + parts.filename + parts.query;
}

} // namespace

// Cuts at the first question mark, so "a/b?c?d" gives "c?d"; an address without one gives an empty
// string.
std::string querytext(const std::string& address) {
    const size_t at = address.find('?');
    return at == std::string::npos ? "" : address.substr(at + 1);
}

// The common entry to the normal form for the methods below. An empty result covers three cases:
// empty input, input longer than maxaddress, and an exception. The output is cleared before the
// address is read, so both arguments must not be the same string.
void tpageviewer::normaladdress(const std::string& address, std::string& out) const {
    out.clear();
    try {
        if (address.size() > maxaddress) return;
        out = normalform(address);
        // Done last, on the finished form, so that addresses copied out of markup,
        // "a/b?x=1&amp;y=2", end up equal to the plainly written "a/b?x=1&y=2".
        replaceall(out, "&amp;", "&");
    } catch (...) {
        out.clear();
        swallowed();
    }
}

void tpageviewer::canonicaladdress(const std::string& address, std::string& out) const {
    normaladdress(address, out);
    out = linkattribute(out);
}

void tpageviewer::fulladdress(const std::string& address, std::string& out) const {
    std::string normal;
    normaladdress(address, normal);
    out.clear();
    if (normal.empty()) return;
    if (addresskind(normal) == 2) {
        const size_t query = normal.find('?');
        std::string path = normal.substr(1, query == std::string::npos ? std::string::npos : query - 1);
        std::replace(path.begin(), path.end(), '/', '\\');
        out = normal.substr(0, 1) + ":" + path + (query == std::string::npos ? "" : normal.substr(query));
    } else if (schemelength(normal) > 0) {
        out = normal;
    } else {
        out = "http://" + normal;
    }
    out = decodedaddress(out);
}

// Expects the normal form and answers 0 for empty, 1 for the pseudo host "*", 2 for a drive path
// and 3 for the rest. Given "c:/x" as written it would answer 3, because it looks for the slash
// directly after the letter; hence the callers normalize first.
int tpageviewer::addresskind(const std::string& address) {
    if (address.empty()) return 0;
    if (address[0] == '*') return 1;
    if (address.size() >= 2 && isletter(address[0]) && (address[1] == '/' || address[1] == '\\')) return 2;
    return 3;
}

// Answers the kind of a folder, or 0 when the normal form is empty or does not end in a slash, so
// the result can also be used as a yes or no.
int tpageviewer::folderkind(const std::string& address) const {
    std::string normal;
    normaladdress(address, normal);
    return !normal.empty() && normal.back() == '/' ? addresskind(normal) : 0;
}

// The kind comes from the normal form, but the closing slash is looked for in the address as
// written, where it may still be a backslash.
bool tpageviewer::isfolderaddress(const std::string& address) const {
    if (address.empty() || address[0] == '*') return false;
    std::string normal;
    normaladdress(address, normal);
    return addresskind(normal) == 2 && (address.back() == '/' || address.back() == '\\');
}

// The counterpart of isfolderaddress: for a drive address one of the two holds, depending on the
// last character. The form alone decides; whether such a file exists is not tested here.
bool tpageviewer::isfileaddress(const std::string& address) const {
    if (address.empty() || address[0] == '*') return false;
    std::string normal;
    normaladdress(address, normal);
    return addresskind(normal) == 2 && address.back() != '/' && address.back() != '\\';
}

// Resolves a link found on the current page. The order of the cases matters: mail links and bare
// anchors are taken out first, then links that are absolute by themselves, and what remains is set
// against the current address.
void tpageviewer::joinaddress(const std::string& link, std::string& out) const {
    out.clear();
    try {
        if (link.empty() || link.size() > maxaddress) return;
        if (startswithnocase(link, "mailto:")) {
            out = "http://*/uc.mailto?" + link.substr(7);
            return;
        }
        if (link[0] == '#') {
            std::string base;
            // The old anchor has to go first: on "site/p.htm#one" the link "#two" must give
            // "site/p.htm#two" and not carry both.
            withoutanchor(currentaddressvalue, base);
            normaladdress(base + link, out);
            return;
        }
        const std::string head = link.substr(0, link.find('?'));
        for (size_t at = head.find(':'); at != std::string::npos; at = head.find(':', at + 1)) {
            if (head.compare(at + 1, 2, "//") == 0 || head.compare(at + 1, 1, "\\") == 0 ||
                head.compare(at + 1, 1, "/") == 0) {
                normaladdress(link, out);
                return;
            }
        }
        std::string base;
        if (link[0] == '/' || link[0] == '\\') {
            const size_t slash = currentaddressvalue.find('/');
            base = slash == std::string::npos ? currentaddressvalue : currentaddressvalue.substr(0, slash);
        } else {
            // This base ends in a slash, or is empty when there is no current address, so plain
            // joining is enough: on "site/dir/p.htm" the link "q.htm" becomes "site/dir/q.htm".
            currentfolderaddress(base);
        }
        normaladdress(base + link, out);
    } catch (...) {
        out.clear();
        swallowed();
    }
}

// Rewrites the address in place, to its canonical form even when no anchor is found, so callers
// that need the written text must pass a copy.
void tpageviewer::splitanchor(std::string& address, std::string& anchor) const {
    anchor.clear();
    std::string canonical;
    canonicaladdress(address, canonical);
    address = canonical;
    // A file name may itself contain "#". When the whole name exists on disk it wins, and the
    // address is left without an anchor.
    if (addresskind(canonical) == 2) {
        std::string full;
        fulladdress(canonical, full);
        if (plat::sys::fileexists(full)) return;
    }
    // Scans from the end and gives up at the first separator or question mark, so just a "#" in
    // the last part counts: "a/b#c" splits into "a/b" and "c", while "a#b/c" and "a#b?x" have no
    // anchor.
    for (size_t i = canonical.size(); i-- > 0;) {
        const char c = canonical[i];
        if (c == '/' || c == '?' || c == '\\') return;
        if (c == '#') {
            anchor = canonical.substr(i + 1);
            address = canonical.substr(0, i);
            return;
        }
    }
}

void tpageviewer::anchorof(const std::string& address, std::string& out) const {
    // splitanchor changes its first argument, so it works on a copy.
    std::string rest = address;
    splitanchor(rest, out);
}

void tpageviewer::withoutanchor(const std::string& address, std::string& out) const {
    std::string anchor;
    out = address;
    splitanchor(out, anchor);
}

// Gives the current address up to and including its last slash before the query:
// "site/dir/p.htm?u=/x" yields "site/dir/". An address without a slash is taken as a folder and
// gets one added.
void tpageviewer::currentfolderaddress(std::string& out) const {
    const std::string& address = currentaddressvalue;
    if (address.empty()) {
        out.clear();
        return;
    }
    // Without a query, find gives npos and min turns it into the full length. The test for end ==
    // 0 below keeps end - 1 from wrapping around.
    const size_t end = std::min(address.find('?'), address.size());
    const size_t cut = address.find_last_of("/\\", end == 0 ? 0 : end - 1);
    out = cut == std::string::npos || end == 0 ? address + "/" : address.substr(0, cut + 1);
}

// The disk counterpart of currentfolderaddress: with "c/dir/a.txt" as the current address it gives
// "c:\dir\". The query is cut first, so slashes in it cannot be taken for folders.
void tpageviewer::currentfolderpath(std::string& out) const {
    std::string full;
    fulladdress(currentaddressvalue, full);
    full = full.substr(0, full.find('?'));
    const size_t cut = full.find_last_of("/\\");
    out = cut == std::string::npos ? full : full.substr(0, cut);
    out += "\\";
}

// With openall off, just the home page, the "uc." commands and drive paths pass; web addresses and
// other names under the pseudo host are refused. An empty address passes, but one that
// normaladdress empties for its length does not.
bool tpageviewer::canopen(const std::string& address) const {
    if (openall || address.empty()) return true;
    std::string normal;
    normaladdress(address, normal);
    return normal == "*/" || startswithnocase(normal, "*/uc.") || addresskind(normal) == 2;
}

// The set is built on first use, even from const methods, and stays owned by icons_; callers must
// not free the pointer.
tsystemimages* tpageviewer::viewericons() const {
    if (!icons_) {
        icons_ = std::make_unique<tsystemimages>();
        icons_->createset(false);
    }
    return icons_.get();
}

// Resets the contents but keeps the set object, so a pointer from viewericons stays usable.
void tpageviewer::clearicons() {
    if (icons_) icons_->reset();
}

void tpageviewer::iconaddress(const std::string& address, std::string& out) const {
    out.clear();
    try {
        tsystemimages* icons = viewericons();
        std::string full;
        fulladdress(address, full);
        out = "http://*/$" + std::to_string(icons->iconindex(full)) + ".tep";
    } catch (...) {
        out.clear();
        swallowed();
    }
}

namespace {

// The generated pictures under the pseudo host: the two background strips and the program's
// icons. Answers whether the name is one of them; out stays empty when it has no data.
bool pageimage(const std::string& name, std::string& out) {
    // The names are compared exactly, so the caller must pass them in lower case, as resolvename
    // does.
    static const char* const strips[] = {"background.gif", "background", "window.gif", "window"};
    static const char* const icons[] = {"icon.gif", "icon.ico", "icon.jpg"};
    const bool strip = std::find(std::begin(strips), std::end(strips), name) != std::end(strips);
    const bool icon = std::find(std::begin(icons), std::end(icons), name) != std::end(icons);
    std::string base; // "icon", "exeicon" or "orgicon"
    int edge = 0;     // 16 or 20 for the "san" forms
    for (const char* stem : {"icon", "exeicon", "orgicon"}) {
        const std::string s = stem;
        // "exeicon16.san" sets base to "exeicon" and edge to 16. "icon.ico" is left out of the
        // last test because the icons list above already serves it.
        if (name == s + "16.san") base = s, edge = 16;
        if (name == s + "20.san") base = s, edge = 20;
        if (name == s + ".ico" && s != "icon") base = s;
    }
    if (!strip && !icon && base.empty()) return false;
    thtml* html = gethtml();
    // True with an empty result: the name is known, so resolvename stops looking even though there
    // is nothing to show.
    if (!html) return true;
    if (strip) {
        out = name[0] == 'b' ? html->backgroundimage() : html->windowimage();
        return true;
    }
    if (icon) {
        out = html->iconimage(name);
        return true;
    }
    // The program file's icon is the main icon here; the product icon is the one handed over at
    // start-up, when there is one.
    std::string data = html->iconimage("ico");
    if (base == "orgicon" && !producticon.empty()) {
        // The conversion works on a copy, so when it fails the main icon is still in data and is
        // served instead.
        std::string product = producticon, error;
        if (convertimagedata(product, "ICO", "", error)) data = product;
    }
    std::string error;
    // A failed conversion empties the data, so that icon bytes are not sent out under a "san"
    // name.
    if (edge > 0 && !data.empty() && !makeicondata(nullptr, data, error, "san", 0, edge)) data.clear();
    out = data;
    return true;
}

} // namespace

// The return value says whether the name belongs here, not whether there is content: a known name
// without data answers true and leaves out as it was. The caller clears out beforehand and judges
// by it.
bool tpageviewer::resolvename(const std::string& address, std::string& out) {
    std::string normal;
    normaladdress(address, normal);
    // The lowered name picks the case below, while the normal form keeps its capitals for folder
    // paths, command arguments and icon names.
    const std::string name = lowercase(normal);
    if (name == "*/" || name == "*") {
        homepage(out);
        return true;
    }
    if (addresskind(normal) == 2 && normal.back() == '/') {
        folderpage(normal, out);
        return true;
    }
    if (name.compare(0, 2, "*/") != 0) return false;
    const std::string rest = name.substr(2);
    const std::string writtenrest = normal.substr(2);
    if (rest == "nil") return false;
    if (pageimage(rest, out)) return true;
    if (rest == "pmenu.html") {
        out = packmenu();
        return true;
    }
    if (rest == "blank.html") {
        out = "<html><head></head><body>";
        return true;
    }
    if (rest == "internal.html" || rest.compare(0, 14, "internal.html?") == 0) {
        out = internalmarkup;
        return true;
    }
    if (rest.compare(0, 7, "stored/") == 0) {
        // The key is looked up in lower case, as rest comes from the lowered name. An unknown key
        // still ends the search, with an empty result.
        const int at = stored->indexof(rest.substr(7));
        if (at >= 0) out = stored->valueat(at);
        return true;
    }
    if (rest.compare(0, 11, "overridden.") == 0) {
        // The number runs to the next slash and the rest of the name is ignored, so
        // "overridden.12/pic.gif" asks for entry 12.
        const size_t slash = rest.find_first_of("/\\", 11);
        const std::string digits = rest.substr(11, slash == std::string::npos ? std::string::npos : slash - 11);
        // At most nine digits are let through, so that stoi cannot overflow an int: 999999999
        // still fits.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return true;
        const int n = std::stoi(digits);
        if (n < overrides->count()) {
            const std::string value = overrides->valueat(n);
            // An entry starting with "ptr:" is not given out as content; the result stays empty.
            if (!startswithnocase(value, "ptr:")) out = value;
        }
        return true;
    }
    if (rest.compare(0, 3, "uc.") == 0) {
        // Gets the normal form rather than the lowered name, so that the command's arguments keep
        // their case. With commands switched off the name is still claimed, without a result.
        if (allowcommands) runcommand(normal, out);
        return true;
    }
    // A closing slash asks for the listing; otherwise the path is rebuilt with a leading slash,
    // "internalfolder/a/b.txt" becoming "/a/b.txt" for the lookup.
    if (rest.compare(0, 15, "internalfolder/") == 0) {
        if (rest.back() == '/')
            internalfolderpage(normal, out);
        else
            out = internalfiles->filecontent("/" + rest.substr(15));
        return true;
    }
    // The length test ensures a stem of at least one character, which the look at stem[0] below
    // needs.
    if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tep") == 0) {
        tsystemimages* icons = getsystemimages();
        if (!icons) return true;
        const std::string stem = writtenrest.substr(0, writtenrest.size() - 4);
        if (stem[0] == '$') {
            // "$7" is an index into the viewer's own set, as handed out by iconaddress, whereas a
            // stem like "folder" is looked up as "*folder*" in the shared set.
            const std::string digits = stem.substr(1);
            tsystemimages* own = viewericons();
            if (!digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos)
                if (own->isvalid(std::stoi(digits))) out = own->animationtext(std::stoi(digits));
        } else {
            const int at = icons->indexof("*" + stem + "*");
            if (at >= 0) out = icons->animationtext(at);
        }
        return true;
    }
    return false;
}

// The return value tells a real page from a notice. On failure out usually holds a "404" page, so
// callers must not take text in it as success; with plainnotices set, or when the depth limit
// refuses the call, it stays empty.
bool tpageviewer::resolve(const std::string& address, const std::string& fallback, std::string& out) {
    out.clear();
    // Stops names that keep leading to further resolving. The check comes before the counter is
    // raised, so this early return leaves it balanced.
    if (resolvedepth > 100) return false;
    ++resolvedepth;
    try {
        resolvename(address, out);
        // The fallback is tried when the first name gave no content, whether it was unknown or
        // known but empty; that is why resolvename's own answer is not used.
        if (out.empty() && !fallback.empty()) resolvename(fallback, out);
    } catch (...) {
        swallowed();
    }
    // Has to be taken before the notice is written, which would make out look filled.
    const bool found = !out.empty();
    if (!found && !plainnotices) {
        // The notice pages come with the page rebuild; until then a plain page says it.
        out = "<html><head><title>404 not found</title></head><body>404 not found: " + htmlescaped(address) +
              "</body></html>";
    }
    if (resolvedepth > 0) --resolvedepth;
    return found;
}

} // namespace tolvex
