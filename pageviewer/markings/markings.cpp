// Editing markings: marker kinds on selected items, kept per page in a small ".mark" file that
// every rebuild reads again, a common notes file, page-wise jumps and the clipboard form.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <cstdio>

namespace tolvex {

namespace {

// Keeps marks and notes on page items and stores them as a file of records, one for each marked
// item, closed by a checksum of the page source. A change made by togglemarker or clearmarkings
// goes through savedchange, which writes the whole file again; loadmarkings reads it back and
// applymarkings sets the items by index. The checksum tells whether the source has changed since
// saving. markingspath decides where the file lies, and also whether a page can have markings at
// all. The clipboard functions carry the same file bytes as base64 text.
const char crlf[] = "\r\n";
// A shortened name keeps 191 characters and adds a dash and 8 hex digits, which makes 200; the
// extension comes on top.
constexpr size_t longestname = 200, keptname = 191;

void putint32(std::string& out, uint32_t v) {
    // Low byte first whatever the machine's own order, so 0x01020304 is stored as 04 03 02 01.
    // getint32 relies on this.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getint32(const std::string& data, size_t at) {
    uint32_t v = 0;
    // The caller must make sure that four bytes exist from at onwards. The cast to unsigned char
    // keeps a byte above 127 from spreading its sign over the higher bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[at + size_t(i)]);
    return v;
}

std::string programfilename() {
    const std::string exe = exename.empty() ? plat::sys::exepath() : exename;
    const size_t cut = exe.find_last_of("/\\");
    return cut == std::string::npos ? exe : exe.substr(cut + 1);
}

// A name the file system takes: a long one keeps its start and gains the CRC-32 of the whole.
std::string boundedname(const std::string& stem, const std::string& extension) {
    const std::string name = stem + extension;
    if (name.size() <= longestname) return name;
    char hex[9];
    // The checksum covers the full name, so two long addresses with the same first 191 characters
    // still get different names, barring a collision. Eight digits and the closing zero fill hex
    // exactly.
    std::snprintf(hex, sizeof hex, "%08x", tmisc::crc32(name));
    return name.substr(0, keptname) + "-" + hex + extension;
}

bool markingsfolder(bool temporary, std::string& folder) {
    if (temporary) {
        folder = makertempfolder();
        return !folder.empty();
    }
    return makerfoldercreate("Files\\Markings", true, folder);
}

} // namespace

bool tpageviewer::readmarkings(const std::string& data, std::vector<markrecord>& records, uint32_t& crc) {
    records.clear();
    crc = 0;
    if (data.size() < 4 || data.size() > maxmarkingsfile) return false;
    crc = getint32(data, data.size() - 4);
    size_t end = data.size() - 4; // bytes not read yet, from the front
    // The length stands behind its note, so records can only be found from the back. Item 7 with
    // mark 1 and note "ab" takes 4 + 1 + 2 + 4 = 11 bytes: the length is read at 7, the note at 5,
    // the mark at 4 and the item at 0.
    while (end >= 4) {
        const uint32_t length = getint32(data, end - 4);
        end -= 4;
        // A length past the bytes before it (or negative as int32) ends the reading.
        if (length > end || end - length < 5) break;
        markrecord r;
        r.note = data.substr(end - length, length);
        end -= length;
        r.marks = static_cast<uint8_t>(data[end - 1]);
        end -= 1;
        r.item = static_cast<int32_t>(getint32(data, end - 4));
        end -= 4;
        records.push_back(std::move(r));
    }
    // Back to file order, so that of two records for one item the later one wins in applymarkings.
    std::reverse(records.begin(), records.end());
    return true;
}

std::string tpageviewer::markingsclipboard(const std::string& data) {
    std::string text = std::string("--Markings--") + crlf;
    tio io;
    const std::string encoded = io.base64encode(data, 0);
    for (size_t at = 0; at < encoded.size(); at += 70)
        text += encoded.substr(at, 70) + crlf;
    return text + "--end--" + crlf;
}

bool tpageviewer::markingsfromclipboard(const std::string& text, std::string& data) {
    data.clear();
    std::string joined;
    bool started = false, ended = false;
    size_t from = 0;
    // The <= also lets an empty rest be read as a last line; from then becomes size() + 1 and ends
    // the loop. Text before the start mark and after the end mark is ignored.
    while (from <= text.size() && !ended) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        std::string line = text.substr(from, to - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string lower = lowercase(trim(line));
        if (!started) {
            started = lower == "--markings--";
        } else if (lower == "--end--") {
            ended = true;
        } else {
            joined += line;
        }
        from = to + 1;
    }
    // Without the end mark the copy may be cut off, so nothing is decoded and data stays empty.
    if (!ended) return false;
    tio io;
    data = io.base64decode(joined);
    return true;
}

bool tpageviewer::markingspath(std::string& path) const {
    path.clear();
    try {
        if (currentaddressvalue.empty() || statuscode != 200) return false;
        std::string a;
        fulladdress(currentaddressvalue, a);
        // A markings file gets no markings of its own. The size test comes first because size() -
        // 5 would wrap for a shorter address.
        if (a.size() >= 5 && lowercase(a.substr(a.size() - 5)) == ".mark") return false;
        if (isfileaddress(currentaddressvalue)) {
            path = a + ".mark";
            return true;
        }
        const bool temporary = !datawritable || tempmarkings;
        // With no writable data folder, or when tempmarkings asks for it, the file goes to the
        // temporary folder under a name that starts with "be.".
        std::string folder;
        if (!markingsfolder(temporary, folder)) return false;
        const std::string stem = std::string(temporary ? "be." : "") + programfilename() + "-" + safefilename(a, false);
        path = folder + boundedname(stem, ".mark");
        return true;
    } catch (...) {
        swallowed();
        path.clear();
        return false;
    }
}

bool tpageviewer::commonnotespath(bool create, std::string& path) const {
    path.clear();
    try {
        const std::string name = "markings--common-notes.txt";
        if (isfileaddress(currentaddressvalue)) {
            currentfolderpath(path);
            path += name;
        } else if (!datawritable || tempmarkings) {
            std::string exe = exename.empty() ? plat::sys::exepath() : exename;
            // Keeps the folder with its last separator. As part of the name it gives program
            // copies in different folders their own notes in the temporary folder.
            exe = exe.substr(0, exe.find_last_of("/\\") + 1);
            path = makertempfolder() + "be." + safefilename(exe, false) + name;
        } else {
            std::string folder;
            if (!markingsfolder(false, folder)) return false;
            path = folder + name;
        }
        // A failed save is not reported: true means that the path is known, not that the file
        // exists, so togglemarker tests for the file itself.
        if (create && !plat::sys::fileexists(path)) {
            tio io;
            std::string empty, error;
            io.savefile(path, empty, error);
        }
        return true;
    } catch (...) {
        swallowed();
        path.clear();
        return false;
    }
}

bool tpageviewer::markersshown() const {
    return editingmarkers;
}

bool tpageviewer::markingsavailable() const {
    std::string path;
    return markersshown() && markingspath(path);
}

bool tpageviewer::markermenuready() const {
    return markingsavailable() && markerpop == nullptr;
}

bool tpageviewer::canshowmarkermenu() {
    return markermenuready() && hasselection();
}

std::string tpageviewer::markingsdata() const {
    std::string out;
    const int n = std::min<int>(itemcount, static_cast<int>(items.count()));
    for (int i = 0; i < n; ++i) {
        const uint8_t marks = items.itemmarks[size_t(i)];
        // Only marked items are written, so a note on an item without marks is not saved. With no
        // marks at all the result stays empty, without even a checksum, and savemarkings takes
        // that as the sign to delete the file.
        if (marks == 0) continue;
        const std::string& note = items.itemnote.at(size_t(i));
        putint32(out, static_cast<uint32_t>(i));
        out += static_cast<char>(marks);
        out += note;
        putint32(out, static_cast<uint32_t>(note.size()));
    }
    if (!out.empty()) putint32(out, tmisc::crc32(parsedsource));
    return out;
}

bool tpageviewer::savemarkings() {
    try {
        std::string path;
        if (!markersshown() || !markingspath(path)) return false;
        std::string data = markingsdata(), error;
        bool saved = true;
        if (data.empty()) {
            if (plat::sys::fileexists(path)) saved = plat::sys::deletefile(path);
        } else {
            tio io;
            saved = io.savefile(path, data, error);
        }
        markingsstale = false;
        return saved;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tpageviewer::applymarkings(const std::string& data) {
    // Old marks go first, so empty or unreadable data leaves the page without markings instead of
    // mixing old and new.
    for (size_t i = 0; i < items.count(); ++i) {
        items.itemmarks[i] = 0;
        items.itemnote.set(i, "");
    }
    std::vector<markrecord> records;
    uint32_t crc = 0;
    if (!readmarkings(data, records, crc)) return;
    for (const markrecord& r : records) {
        // The page may have fewer items than when it was saved; records beyond them are dropped.
        if (!isitem(r.item)) continue;
        items.itemmarks[size_t(r.item)] = r.marks;
        items.itemnote.set(size_t(r.item), r.note);
    }
    // A different source only raises this flag. The marks are still set by item number, so on a
    // changed page they can sit on other items than before.
    markingsstale = markersshown() && crc != tmisc::crc32(parsedsource);
}

void tpageviewer::loadmarkings() {
    try {
        std::string path;
        markingsstale = false;
        if (!markersshown() || !markingspath(path)) return;
        std::string data, error;
        const int64_t size = plat::sys::filesize(path);
        if (size > 0 && size <= static_cast<int64_t>(maxmarkingsfile)) {
            tio io;
            if (!io.loadfile(path, data, error)) data.clear();
        }
        // Also runs with empty data, when the file is absent, too large or unreadable, so that
        // marks from before are cleared.
        applymarkings(data);
    } catch (...) {
        swallowed();
    }
}

bool tpageviewer::savedchange(bool changed) {
    if (changed) {
        savemarkings();
        repaint();
    }
    return changed;
}

bool tpageviewer::togglemarker(int kind) {
    try {
        // The marks of an item are one byte, so there are just the kinds 0 to 7, one bit each.
        if (kind < 0 || kind > 7 || !markingsavailable()) return false;
        const uint8_t bit = static_cast<uint8_t>(1u << kind);
        int selected = 0, carrying = 0;
        std::string note;
        const int n = std::min<int>(itemcount, static_cast<int>(items.count()));
        for (int i = 0; i < n; ++i) {
            if (!items.itemselected[size_t(i)] || !isvisiblekind(items.itemkind[size_t(i)])) continue;
            ++selected;
            if (items.itemmarks[size_t(i)] & bit) ++carrying;
            if (note.empty()) note = items.itemnote.at(size_t(i));
        }
        if (selected == 0) return false;
        // The marker is removed only if all selected visible items carry it. With 2 of 3 carrying
        // it, the first use adds it to the third and the next removes it from all 3.
        const bool removing = carrying == selected;
        if (!removing && kind == notemarker) {
            std::string choices, path, text, error;
            if (commonnotespath(false, path) && plat::sys::fileexists(path)) {
                tio io;
                if (io.loadfile(path, text, error) && !text.empty()) {
                    // The first character separates the choices: the file's line feeds.
                    choices = "\n";
                    for (char c : text)
                        if (c != '\r') choices += c;
                }
            }
            if (!inputchoice(note, choices, "", captiontext("common notes"), escapemarkup("Type a note"), ""))
                return false;
        }
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (!items.itemselected[size_t(i)] || !isvisiblekind(items.itemkind[size_t(i)])) continue;
            uint8_t& marks = items.itemmarks[size_t(i)];
            const uint8_t now = removing ? marks & ~bit : marks | bit;
            if (now == marks) continue;
            marks = now;
            changed = true;
            if (now & (1u << notemarker)) items.itemnote.set(size_t(i), note);
        }
        return savedchange(changed);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tpageviewer::clearmarkings(bool all) {
    try {
        if (!markersshown()) return false;
        bool changed = false;
        const int n = std::min<int>(itemcount, static_cast<int>(items.count()));
        for (int i = 0; i < n; ++i) {
            if (!isvisiblekind(items.itemkind[size_t(i)]) || (!all && !items.itemselected[size_t(i)])) continue;
            // The note is tested as well, because taking off the note marker leaves the note text
            // on the item.
            if (items.itemmarks[size_t(i)] == 0 && items.itemnote.at(size_t(i)).empty()) continue;
            items.itemmarks[size_t(i)] = 0;
            items.itemnote.set(size_t(i), "");
            changed = true;
        }
        return savedchange(changed);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tpageviewer::jumptomarking(bool forward) {
    try {
        if (!hasvisiblerange()) return false;
        // Comes before the visible range is read, so the search starts from the page then shown.
        // If items 12 to 40 are visible, forward begins at 41 and backward at 11; neither wraps
        // around.
        gotopage(printcurrentpage());
        const int n = std::min<int>(itemcount, static_cast<int>(items.count()));
        int found = -1;
        if (forward) {
            for (int i = std::max(lastvisible + 1, 0); i < n && found < 0; ++i)
                if (items.itemmarks[size_t(i)] != 0) found = i;
        } else {
            for (int i = std::min(firstvisible, n) - 1; i >= 0 && found < 0; --i)
                if (items.itemmarks[size_t(i)] != 0) found = i;
        }
        if (found < 0) return false;
        gotopage(pageat(items.itemy[size_t(found)]));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tpageviewer::copymarkings(std::string& error) {
    error.clear();
    std::string path, data;
    // What is copied is the saved file, not the marks in memory, so a page without a saved file
    // has nothing to copy.
    if (!markingspath(path) || !plat::sys::fileexists(path) || plat::sys::filesize(path) > int64_t(maxmarkingsfile)) {
        error = "Task failed";
        return false;
    }
    tio io;
    if (!io.loadfile(path, data, error) || !plat::win::setclipboardtext(markingsclipboard(data))) {
        error = "Task failed";
        return false;
    }
    return true;
}

bool tpageviewer::pastemarkings(std::string& error) {
    error.clear();
    std::string text, data, path;
    if (!plat::win::getclipboardtext(text) || text.size() > maxclipboardtext || !markingsfromclipboard(text, data)) {
        error = "Unknown format";
        return false;
    }
    // Asked only once the clipboard text has been decoded. Declining is no failure: it returns
    // true with an empty error and changes nothing.
    if (!askquery(escapemarkup("Overwrite current markings with those from clipboard?"))) return true;
    tio io;
    if (!markingspath(path) || !io.savefile(path, data, error)) {
        error = "Task failed";
        return false;
    }
    // Reading the new file back sets the items the same way as on a rebuild, including the check
    // against the page source.
    loadmarkings();
    backbuffervalid = false;
    repaint();
    return true;
}

} // namespace tolvex
