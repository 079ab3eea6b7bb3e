// The pages the viewer writes for folders: the home page with drives and special folders, the
// listing of a local folder and the listing of a folder of the internal folder.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imageformats.h"
#include "net/web/virtualfiles.h"
#include "platform/sys/drives.h"
#include "platform/sys/files.h"
#include "platform/sys/find.h"
#include "toolkit/icons/systemimages.h"

#include <algorithm>

namespace tolvex {

namespace {

const char crlf[] = "\r\n";

// The text of an entry: a link when the target can be written safely, else the same items inert.
std::string linkwrap(const std::string& target, const std::string& inner) {
    std::string quoted;
    if (!tpageviewer::quotedtarget(target, quoted)) return inner;
    return "<a href=" + quoted + ">" + inner + "</a>";
}

std::string iconimg(const std::string& icon) {
    std::string quoted;
    if (!tpageviewer::quotedtarget(icon, quoted)) quoted = "\"\"";
    return "<img src=" + quoted + " height=20>";
}

// One folder's entries, gathered before anything is written because the counts appear above the
// rows.
struct listing {
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, int64_t>> files;
};

// Empty fields between semicolons are skipped, so an empty mask list matches nothing. An empty
// exclude list therefore excludes nothing, while an empty include list has to become "*" before it
// gets here.
bool matchesany(const std::string& name, const std::string& masks) {
    for (const std::string& mask : splitfields(masks, ';'))
        if (!mask.empty() && plat::sys::matchesmask(name, mask)) return true;
    return false;
}

// The file's built-in icon as an internal address.
std::string fileiconaddress(const std::string& name) {
    tsystemimages* icons = getsystemimages();
    std::string n = icons ? icons->name(icons->fileicon(name)) : std::string("*file*");
    n.erase(std::remove(n.begin(), n.end(), '*'), n.end());
    return "http://*/" + (n.empty() ? std::string("file") : n) + ".tep";
}

// The internal folder's icon by extension.
std::string internalfileicon(const std::string& name) {
    // The last dot decides, so "a.tar.txt" gives TXT. A name without a dot, or ending in one, has
    // an empty extension and gets the plain file icon.
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : uppercase(name.substr(dot + 1));
    if (ext == "EXE" || ext == "TXT" || ext == "SCHEME") return "http://*/file" + ext + ".tep";
    if (ext == "HTM" || ext == "HTML") return "http://*/fileHTM.tep";
    if (!ext.empty() && isimageext(ext)) return "http://*/fileBMP.tep";
    return "http://*/file.tep";
}

} // namespace

bool tpageviewer::quotedtarget(const std::string& target, std::string& out) {
    const bool dq = target.find('"') != std::string::npos;
    const bool sq = target.find('\'') != std::string::npos;
    if (dq && sq) return false;
    for (unsigned char c : target)
        if (c < 32 || c == 127) return false;
    const char q = dq ? '\'' : '"';
    out = std::string(1, q) + target + q;
    return true;
}

void tpageviewer::headingline(const std::string& text, std::string& out) const {
    out += std::string("<br>") + crlf + secondtab() + "<b>" + attributeescaped(text) + "</b><br>" + crlf;
}

// Caption and size are escaped here, but the link is used as given, so its encoding is up to the
// caller. An empty size leaves out the third column.
void tpageviewer::entryline(const std::string& link, const std::string& icon, const std::string& caption,
                            const std::string& size, std::string& out) const {
    std::string inner = firsttab() + iconimg(icon) + secondtab() + attributeescaped(caption);
    if (!size.empty()) inner += thirdtab() + attributeescaped(size);
    out += linkwrap(link, inner) + "<br>" + crlf;
}

std::string tpageviewer::firsttab() const {
    return "<tabto width=" + std::to_string(listindent) + ">";
}

// With showformats set, the includemasks setting is not consulted. The result is never empty,
// since an empty list would make matchesany refuse every file.
std::string tpageviewer::includemask() const {
    const std::string masks = showformats ? "*" + formatmask() : includemasks;
    return masks.empty() ? "*" : masks;
}

// Exclusion wins: with "*.txt" included and "a*" excluded, b.txt is listed and a.txt is not.
bool tpageviewer::listedfile(const std::string& name) const {
    return matchesany(name, includemask()) && !matchesany(name, excludemasks);
}

void tpageviewer::summaryline(int folders, int files, std::string& out) const {
    std::string summary;
    if (listfolders) summary = thousands(folders) + " " + captiontext("folders");
    if (listfiles) summary += (listfolders ? ", " : "") + thousands(files) + " " + captiontext("files");
    if (!summary.empty()) headingline(summary, out);
}

// k is the depth in the path and moves the row 8 units to the right per level: with k = 2 and a
// listindent of 20 the two tabs stand at 16 and 36. The first tab is written outside the link.
void tpageviewer::pathlink(int k, const std::string& link, const std::string& icon, const std::string& caption,
                           std::string& out) const {
    if (k > 0) out += "<tabto width=" + std::to_string(8 * k) + ">";
    out += linkwrap(link, "<tabto width=" + std::to_string(8 * k + listindent) + ">" + iconimg(icon) +
                              attributeescaped(caption)) +
           "<br>" + crlf;
}

// The head is written outside the try, so an error there reaches the caller. A later error is
// swallowed and leaves the page with the rows written so far.
void tpageviewer::homepage(std::string& out) {
    clearicons();
    std::string icon;
    iconaddress("*/", icon);
    pagehead(icon, "", out);
    try {
        if (listdrives) {
            headingline(captiontext("local drives"), out);
            for (char letter : plat::sys::driveletters()) {
                const std::string path = std::string(1, letter) + ":\\";
                iconaddress(path, icon);
                entryline(path, icon, drivecaption(path), "", out);
            }
        }
        if (listfolders) {
            headingline(captiontext("special folders"), out);
            if (openall) {
                iconaddress("*/", icon);
                entryline("http://*/internalfolder/", icon, captiontext("internal folder"), "", out);
            }
            std::string path, caption;
            // The loop ends when specialfolder returns false. A folder missing on disk is passed
            // over, so those after it still appear.
            for (int n = 0; specialfolder(n, path, caption); ++n) {
                if (!plat::sys::folderexists(path)) continue;
                iconaddress(path, icon);
                entryline(path, icon, caption, "", out);
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::folderpage(const std::string& address, std::string& out) {
    clearicons();
    std::string full, icon;
    fulladdress(address, full);
    iconaddress(address, icon);
    pagehead(icon, captiontext("file browser") + " - " + attributeescaped(full), out);
    try {
        if (!plat::sys::folderexists(full)) return;
        listing found;
        plat::sys::finder finder;
        plat::sys::findentry entry;
        for (bool more = finder.first(full + "*", plat::sys::attrfolder, entry); more; more = finder.next(entry)) {
            if (entry.attributes & plat::sys::attrfolder)
                found.folders.push_back(entry.name);
            else if (listedfile(entry.name))
                found.files.emplace_back(entry.name, entry.size);
        }
        std::sort(found.folders.begin(), found.folders.end());
        std::sort(found.files.begin(), found.files.end());
        summaryline(static_cast<int>(found.folders.size()), static_cast<int>(found.files.size()), out);
        if (listfolders) {
            int k = 0;
            // When the home row is shown it takes depth 0 and the drive moves to depth 1, because
            // k goes on counting below.
            if (showtoolbar && offerhome) {
                iconaddress("http://*/uc.home", icon);
                pathlink(k++, "http://*/uc.home", icon, captiontext("home"), out);
            }
            for (size_t at = full.find('\\'); at != std::string::npos; at = full.find('\\', at + 1)) {
                const std::string step = full.substr(0, at + 1);
                std::string normal;
                normaladdress(step, normal);
                iconaddress(step, icon);
                // Finds the backslash before the one that ends the step. At 7 in the example it is
                // at 2, so the caption is the 4 characters from 3 on, Data; at 2 there is none,
                // and the drive caption is used. The test for 0 keeps at - 1 from wrapping round
                // to the largest size_t.
                const size_t before = step.find_last_of('\\', at == 0 ? 0 : at - 1);
                const std::string caption = before == std::string::npos || at < 3
                                                ? drivecaption(step)
                                                : step.substr(before + 1, at - before - 1);
                pathlink(k++, "http://" + normal, icon, caption, out);
            }
            for (const std::string& name : found.folders) {
                iconaddress(full + name + "\\", icon);
                entryline(name + "/", icon, name, "", out);
            }
        }
        if (listfiles) {
            for (const auto& [name, size] : found.files)
                entryline(linkattribute(name), fileiconaddress(name), name,
                          showsizes ? tmisc::formatsize(size * fixedone, true) : "", out);
        }
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::internalfolderpage(const std::string& address, std::string& out) {
    pagehead("http://*/favicon.ico", "", out);
    try {
        std::string normal;
        normaladdress(address, normal);
        const std::string prefix = "*/internalfolder/";
        const std::string path = normal.size() > prefix.size() ? normal.substr(prefix.size()) : "";
        tvirtuallisting entries;
        if (internalfiles) internalfiles->listfolder("/" + path + "*", entries);
        listing found;
        for (size_t i = 0; i < entries.names.size(); ++i) {
            const std::string& name = entries.names[i];
            // A trailing slash in the path marks a folder. The empty test comes first because
            // back() on an empty string is undefined. names, paths and sizes share one index and
            // must be equally long.
            if (!entries.paths[i].empty() && entries.paths[i].back() == '/')
                found.folders.push_back(name);
            else if (listedfile(name))
                found.files.emplace_back(name, entries.sizes[i]);
        }
        std::sort(found.folders.begin(), found.folders.end());
        std::sort(found.files.begin(), found.files.end());
        summaryline(static_cast<int>(found.folders.size()), static_cast<int>(found.files.size()), out);
        if (listfolders) {
            int k = 0;
            size_t from = 0;
            for (size_t at = normal.find('/'); at != std::string::npos; from = at + 1, at = normal.find('/', at + 1)) {
                const std::string step = normal.substr(from, at - from);
                // Taken before the call, because k++ is one of its arguments and their order of
                // evaluation is not fixed.
                const bool home = k == 0;
                pathlink(k++, "http://" + linkattribute(normal.substr(0, at + 1)),
                         home ? "http://*/home.tep" : "http://*/folder.tep", home ? captiontext("home") : step, out);
            }
            for (const std::string& name : found.folders)
                entryline(linkattribute(name + "/"), "http://*/folder.tep", name, "", out);
        }
        if (listfiles) {
            for (const auto& [name, size] : found.files)
                entryline(linkattribute(name), internalfileicon(name), name,
                          showsizes ? tmisc::formatsize(size * fixedone, true) : "", out);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
