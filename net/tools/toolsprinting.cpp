// The printer-sharing half of the LAN tools service: local printers, announcements, the print
// list and its shared file, print job requests and printing one page.
#include "net/tools/tools.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/filters/filters.h"
#include "imaging/geometry/transforms.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"
#include "net/client/clientredirect.h"
#include "net/udp/udpbasic.h"
#include "platform/print/print.h"
#include "platform/sys/files.h"
#include "toolkit/look/appearance.h"

#include <thread>

namespace tolvex {

namespace {

// Collects printers from this computer and the local network into printlist, shares that list
// through a file and prints or sends single pages. Own printers enter through localprinters and
// others through onannouncement; upkeep drops expired records, writes the file while this process
// maintains it, and then reads it into virtualprinters, the table the dialog shows. The file and
// the datagrams are lines of "name: value", and what is read from either is checked before it is
// stored. Widths, heights and byte sizes are held multiplied by fixedone. pagebitmap is shared by
// printimage, which composes a page in it, and buildrequest, which posts it.
constexpr int64_t fileslimit = 1024 * 1024;
// The count of retries after the first attempt, so loadshared tries up to 31 times.
constexpr int filetries = 30;
constexpr size_t titlelimit = 100;
constexpr size_t stylelimit = 30;

std::string fixedtext(int64_t value) {
    return numtotextdec(4, (long double)value / fixedone);
}

// Control characters would break the line format of the announcement and the printers file.
std::string printable(const std::string& text, size_t limit) {
    std::string out;
    for (char c : text)
        if (uint8_t(c) >= 0x20 && c != 0x7F) out += c;
    // The limit is applied after the filtering and counts bytes: "ab", a tab and "cd" with a limit
    // of 3 gives "abc". Bytes from 0x80 up are kept, so UTF-8 text passes through.
    return out.substr(0, limit);
}

// A size the page bitmap can have: 1..16,384 a side, at most 64 megapixels.
bool sizeallowed(int64_t width, int64_t height) {
    // The range is tested on the 64-bit values, because the casts to int in the next line could
    // not hold any number a file or datagram may contain. A fraction over 16,384 is already too
    // large.
    if (width < fixedone || height < fixedone || width > 16384 * fixedone || height > 16384 * fixedone) return false;
    return plat::bitmapsizeallowed(int(width / fixedone), int(height / fixedone));
}

// It becomes a request target: "/" and printable ASCII without blanks.
bool filenameallowed(const std::string& name) {
    if (name.empty() || name[0] != '/') return false;
    // A blank would end the target early in the request line, and a line break would start a
    // header of its own. "/raw.html" passes, while "/a b" and "raw.html" do not.
    for (char c : name)
        if (uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F) return false;
    return true;
}

// The same form that onannouncement reads, so own printers and those of other computers take one
// path into the list.
std::string announcementtext(const std::string& title, int64_t width, int64_t height) {
    return "title: " + title.substr(0, titlelimit) + "\r\nstyle: print-image\r\nfilename: /raw.html\r\nwidth: " +
           fixedtext(width) + "\r\nheight: " + fixedtext(height) + "\r\n";
}

// Reads at most the limit, trying again while the file is taken.
bool loadshared(const std::string& path, std::string& data, int64_t limit) {
    tio* io = getio();
    for (int tries = 0; tries <= filetries; ++tries) {
        std::string error;
        // Declared inside the loop so that each attempt starts again at position 0 with no
        // leftovers from a failed one.
        int64_t size = 0, position = 0;
        double stamp = 0;
        if (io->loadfilepart(path, data, error, size, position, limit, stamp)) return true;
        // A file that does not exist is not merely taken, so waiting for it would be pointless.
        if (!tmisc::fileexists(path)) return false;
        if (io->retrypause)
            io->retrypause(50 + tries % 150);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50 + (tries * 37) % 150));
    }
    return false;
}

} // namespace

std::string ttools::printersfile() {
    return sharedmakerfolder() + "zr.printers.txt";
}

// The flag is set before the scan, so a scan that fails is not repeated on each call; scanprinters
// is the way to look again.
void ttools::loadlocalprinters() {
    if (localprintersloaded) return;
    localprintersloaded = true;
    scanprinters();
}

void ttools::scanprinters() {
    std::string text;
    localprinters(text, 0);
}

// Scans the installed printers into names, widths, heights and sizes, then passes them on. Mode 0
// gives each to onannouncement and leaves text empty; any other mode writes them to text in the
// layout of the printers file, as loadvirtualprinters needs.
void ttools::localprinters(std::string& text, int mode) {
    text.clear();
    try {
        localprintersloaded = true;
        // Everything is reset before the test for a default printer, so a computer without one
        // ends with an empty list instead of the previous scan's.
        printercount = 0;
        defaultindex = 0;
        defaultdescription.clear();
        defaultwidth = defaultheight = defaultsize = 0;
        tmisc* misc = getmisc();
        if (misc == nullptr || !misc->hasdefaultprinter()) return;
        const std::vector<std::string> list = plat::print::printers();
        const std::string chosen = plat::print::defaultprinter();
        for (const std::string& name : list) {
            if (printercount >= maxprinters) break;
            if (name.empty()) continue;
            plat::print::pageinfo page;
            plat::print::page(name, page);
            const size_t i = size_t(printercount++);
            if (name == chosen) defaultindex = int32_t(i);
            names[i] = name;
            widths[i] = int64_t(std::max(1, page.width)) * fixedone;
            heights[i] = int64_t(std::max(1, page.height)) * fixedone;
            // Bytes of a page at three a pixel, scaled by fixedone: 100 by 200 gives 60,000. The
            // cast on the first factor makes the whole product 64-bit.
            sizes[i] = int64_t(std::max(1, page.width)) * std::max(1, page.height) * 3 * fixedone;
        }
        // defaultindex remains 0 when the default's name was not found among the printers taken,
        // so the first one stands in. The test covers a list that ended up empty.
        if (isprinter(defaultindex)) {
            printertitle(defaultindex, defaultdescription);
            defaultwidth = widths[size_t(defaultindex)];
            defaultheight = heights[size_t(defaultindex)];
            defaultsize = sizes[size_t(defaultindex)];
        }
        for (int i = 0; i < printercount; ++i) {
            std::string title;
            printertitle(i, title);
            const size_t k = size_t(i);
            if (mode == 0) {
                // Address 0 marks a printer of this computer and the port carries its index, since
                // there is no host to connect to. upkeep and loadvirtualprinters both rely on this
                // convention.
                onannouncement(nullptr, 0, uint16_t(i), announcementtext(title, widths[k], heights[k]));
            } else {
                const std::string n = std::to_string(i);
                text += n + ".title: " + title.substr(0, titlelimit) + "\r\n" + n + ".style: print-image\r\n" + n +
                        ".filename: /raw.html\r\n" + n + ".ip: 0\r\n" + n + ".port: " + n + "\r\n" + n +
                        ".width: " + fixedtext(widths[k]) + "\r\n" + n + ".height: " + fixedtext(heights[k]) + "\r\n";
            }
        }
    } catch (...) {
        swallowed();
    }
}

void ttools::printername(int index, std::string& text) const {
    text = isprinter(index) ? names[size_t(index)] : std::string();
}

// The number in brackets is the index plus one: index 2 of a printer called Office gives "Office
// [3]". printerindexof reads it back, so the two formats have to change together.
void ttools::printertitle(int index, std::string& text) const {
    text = isprinter(index) ? names[size_t(index)] + " [" + std::to_string(index + 1) + "]" : std::string();
}

int64_t ttools::printerwidth(int index) const {
    return isprinter(index) ? widths[size_t(index)] : 0;
}

int64_t ttools::printerheight(int index) const {
    return isprinter(index) ? heights[size_t(index)] : 0;
}

int64_t ttools::printersize(int index) const {
    return isprinter(index) ? sizes[size_t(index)] : 0;
}

void ttools::printerdescription(int index, const std::string& separator, std::string& text) const {
    std::string title;
    printertitle(index, title);
    text = title + separator + thousands64(printerheight(index)) + "h x " +
           thousands64(printerwidth(index)) + "w @ " + tmisc::mbtext(true, printersize(index));
}

// Announces this computer's shared printer. With a network prefix each call covers the next few
// hosts, so a full round of 256 is spread over several calls instead of being sent in one burst.
void ttools::announce() {
    try {
        const std::string title = computertitle + " [" + std::to_string(printbroadcaster->port) + "]";
        const std::string text = "title: " + title.substr(0, titlelimit) +
                                 "\r\nstyle: print-image\r\nfilename: /raw.html\r\nheight: " + fixedtext(6775 * fixedone) +
                                 "\r\nwidth: " + fixedtext(4735 * fixedone) + "\r\n";
        const uint16_t to = uint16_t(texttoint(maintainerports));
        if (lanprefix.empty()) {
            if (printbroadcaster->cansend() > 0) printbroadcaster->send(0x0100007F, to, text);
            return;
        }
        for (int i = 0; i < hostspertick && printbroadcaster->cansend() > 0; ++i) {
            const uint32_t host = texttoip(lanprefix + std::to_string(announcementhost));
            // The position is kept between calls and wraps after 255: starting at 250 with ten
            // hosts a call, it covers 250 to 255 and then 0 to 3. When nothing can be sent the
            // loop ends before this step, so no host is passed over.
            announcementhost = announcementhost >= 255 ? 0 : announcementhost + 1;
            if (host != 0) printbroadcaster->send(host, to, text);
        }
    } catch (...) {
        swallowed();
    }
}

// Takes an announcement from the network, or from localprinters with address 0, into printlist.
// Senders outside the local network are ignored.
void ttools::onannouncement(tudpbasic*, uint32_t address, uint16_t port, const std::string& datagram) {
    try {
        if (address != 0 && !islocalip(address)) return;
        tdynamictext lines;
        lines.readtext(datagram, true);
        const std::string title = printable(lines.get("title"), titlelimit);
        const std::string style = lowerascii(printable(lines.get("style"), stylelimit));
        const std::string filename = lines.get("filename");
        const int64_t width = texttofixed(lines.get("width"));
        const int64_t height = texttofixed(lines.get("height"));
        // Checked before findrecord, because findrecord claims a slot and renews its expiry; a
        // malformed announcement must do neither.
        if (!sizeallowed(width, height) || !filenameallowed(filename)) return;
        const int i = findrecord(address, title);
        if (i < 0) return;
        ttoolinfo& r = printlist[size_t(i)];
        // Compared before the fields are overwritten, so a repeated announcement does not cause
        // the file to be written again. A slot just claimed has an empty filename, which an
        // accepted one never equals, so new records always count as changed.
        const bool changed = r.title != title || r.style != style || r.filename != filename || r.address != address ||
                             r.port != int32_t(port) || r.width != width || r.height != height;
        r.title = title;
        r.style = style;
        r.filename = filename;
        r.address = address;
        r.port = port;
        r.width = width;
        r.height = height;
        if (changed) listchanged = true;
        listtouched = true;
    } catch (...) {
        swallowed();
    }
}

// Finds the record of this address and title or claims a free slot, and renews the expiry either
// way. A claimed slot has only its address set, so the caller has to fill in the rest. Returns -1
// when all slots are taken by others.
int ttools::findrecord(uint32_t address, const std::string& title) {
    int found = -1;
    for (int i = 0; i <= lastrecord && found < 0; ++i) {
        const ttoolinfo& r = printlist[size_t(i)];
        if (r.inuse && r.address == address && sametext(r.title, title)) found = i;
    }
    for (int i = 0; i <= lastrecord && found < 0; ++i)
        if (!printlist[size_t(i)].inuse) {
            found = i;
            printlist[size_t(i)] = ttoolinfo{};
            printlist[size_t(i)].inuse = 1;
            printlist[size_t(i)].address = address;
        }
    if (found >= 0) printlist[size_t(found)].expiry = tickms() + recordlife;
    return found;
}

bool ttools::maintaining() const {
    return maintainer && maintainer->islistening();
}

// Records keep their slot number as the prefix, so gaps appear as missing numbers, which
// loadvirtualprinters passes over.
void ttools::printlisttext(std::string& text) const {
    text.clear();
    for (int i = 0; i <= lastrecord; ++i) {
        const ttoolinfo& r = printlist[size_t(i)];
        if (!r.inuse) continue;
        const std::string n = std::to_string(i);
        text += n + ".title: " + r.title + "\r\n" + n + ".style: " + r.style + "\r\n" + n +
                ".ip: " + std::to_string(int32_t(r.address)) + "\r\n" + n + ".port: " + std::to_string(r.port) +
                "\r\n" + n + ".filename: " + r.filename + "\r\n" + n + ".udp: " + (r.udp ? "1" : "0") + "\r\n" + n +
                ".width: " + fixedtext(r.width) + "\r\n" + n + ".height: " + fixedtext(r.height) + "\r\n";
    }
}

// Replaces the whole virtualprinters table with the valid records of text, each in the slot its
// number names. With fallback set and no valid record found, it tries once more with this
// computer's own printers.
void ttools::loadvirtualprinters(const std::string& text, bool fallback) {
    try {
        for (ttoolinfo& r : virtualprinters)
            r = ttoolinfo{};
        bool used = false;
        std::string source = text;
        for (int pass = 0; pass < 2; ++pass) {
            tdynamictext lines;
            lines.readtext(source, true);
            for (int i = 0; i <= lastrecord; ++i) {
                const std::string n = std::to_string(i) + ".";
                // The title line decides whether a record exists; other lines under a number
                // without one are ignored.
                if (!lines.vars().exists(n + "title")) continue;
                ttoolinfo r;
                r.inuse = 1;
                r.title = printable(lines.get(n + "title"), titlelimit);
                r.style = lowerascii(printable(lines.get(n + "style"), stylelimit));
                r.filename = lines.get(n + "filename");
                r.address = uint32_t(texttoint(lines.get(n + "ip")));
                r.port = texttoint(lines.get(n + "port"));
                r.udp = lines.get(n + "udp") == "1" ? 1 : 0;
                r.width = texttofixed(lines.get(n + "width"));
                r.height = texttofixed(lines.get(n + "height"));
                // The file is shared: a record naming a host outside the network or a port no
                // job can reach is skipped. Own printers (ip 0) carry their index as the port.
                const bool portok = r.address == 0 ? r.port >= 0 && r.port < maxprinters : r.port >= 1 && r.port <= 65535;
                if ((r.address != 0 && !islocalip(r.address)) || !portok || !filenameallowed(r.filename) ||
                    !sizeallowed(r.width, r.height))
                    continue;
                virtualprinters[size_t(i)] = r;
                used = true;
            }
            if (used || !fallback || pass > 0) break;
            // Overwrites source with the own printers in the file's layout, so the second pass
            // puts them through the same checks. It also scans the system again and so refreshes
            // names and sizes.
            localprinters(source, 1);
        }
    } catch (...) {
        swallowed();
    }
}

// Reads the number in the last pair of brackets, so brackets in the printer's name do no harm:
// "Lab [A] [2]" gives 2, or 1 when zerobased. A zero-based result is also held to the printers
// present: with two of them, "[9]" gives 1.
int ttools::printerindexof(const std::string& line, bool zerobased) const {
    const std::string t = trim(line);
    const size_t open = t.rfind('[');
    if (t.empty() || t.back() != ']' || open == std::string::npos) return defaultindex;
    const int n = texttoint(t.substr(open + 1, t.size() - open - 2));
    if (!zerobased) return n;
    if (n - 1 < 0) return defaultindex;
    return std::min(n - 1, std::max(0, printercount - 1));
}

// Builds the bytes to send: for printjobclient a POST carrying the page and the job's options, for
// any other client a plain GET. request is assigned in one step after its parts are ready, so an
// exception leaves it empty.
void ttools::buildrequest(tclientbasic* client, const std::string& target, std::string& request,
                          const std::string& host) {
    request.clear();
    try {
        const std::string head = "Accept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " + useragent +
                                 "\r\nHost: " + host + "\r\n";
        if (client != nullptr && client == printjobclient.get()) {
            std::string body, error;
            if (!saveimage(&pagebitmap, body, error)) body.clear();
            // The total against which progress of the upload is measured counts the image only,
            // without the headers.
            progresstotal = int64_t(body.size());
            const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
            request = "POST " + target + " HTTP/1.0\r\n" + head + "PO-Number: " + flag(job.numbers) +
                      "\r\nPO-Greyscale: " + flag(job.greyscale) + "\r\nPO-Smooth: " + flag(job.smooth) +
                      "\r\nPO-Stretch: " + flag(job.stretch) + "\r\nPO-Orientation: " +
                      std::to_string(std::clamp(job.orientation, 0, 2)) + "\r\nPO-Copies: " +
                      std::to_string(std::max(1, job.copies)) + "\r\nPO-PrinterIndex: " +
                      std::to_string(printerindexof(job.printerline, false)) + "\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
            return;
        }
        request = "GET " + target + " HTTP/1.0\r\n" + head + "\r\n";
    } catch (...) {
        swallowed();
    }
}

// Composes one page in pagebitmap and sends it to a local printer. error is set to the message of
// the coming stage before that stage runs, so a plain return false already carries the right text;
// it is cleared only on success.
bool ttools::printimage(int index, plat::bitmap* image, std::string& error, int copies, int orientation, int fit,
                        bool smooth, bool greyscale, const std::string& name) {
    try {
        std::string title = name;
        error = "No Printer";
        tmisc* misc = getmisc();
        if (misc == nullptr || !misc->hasdefaultprinter() || image == nullptr || image->empty()) return false;
        loadlocalprinters();
        // A negative index asks for the default printer. One past the end is then lowered to the
        // last, and isprinter catches the case of no printers at all.
        if (index < 0) index = defaultindex;
        index = std::clamp(index, 0, std::max(0, printercount - 1));
        if (!isprinter(index)) return false;
        error = "Out of memory";
        const int pagewidth = int(std::max<int64_t>(fixedone, widths[size_t(index)]) / fixedone);
        const int pageheight = int(std::max<int64_t>(fixedone, heights[size_t(index)]) / fixedone);
        const bool landscape = pageheight < pagewidth;
        // The caller's picture stays as it was.
        plat::bitmap picture;
        if (!picture.assign(*image) || !ensure24bit(&picture)) return false;
        if (title.empty()) title = "untitled";
        orientation = std::clamp(orientation, 0, 2);
        copies = std::max(1, copies);
        const bool wide = picture.height() < picture.width();
        // Orientation 0 turns the picture only if its shape differs from the page: 800 by 600 on
        // an upright page becomes 600 by 800. 1 leaves it as it is and 2 turns it regardless. This
        // comes before the placing below, which needs the final width and height.
        if ((orientation == 0 && wide != landscape) || orientation == 2)
            if (!rotatebitmap90(&picture, 0, error)) return false;
        if (greyscale && !applyfilters(&picture, "greyscale3")) {
            error = "Task failed";
            return false;
        }
        error = "Out of memory";
        if (!pagebitmap.reset(pagewidth, pageheight, 0xFFFFFF)) return false;
        plat::rect place{0, 0, pagewidth, pageheight};
        // Zero keeps the proportions and centres the result on the white page: a width of 4000 on
        // a page of 4735 gives left 367 and right 4367. Any other value fills the whole page, even
        // if that distorts the picture.
        if (fit == 0) {
            int w = 0, h = 0;
            scaletofit(pagewidth, pageheight, picture.width(), picture.height(), w, h);
            place.left = (pagewidth - w) / 2;
            place.top = (pageheight - h) / 2;
            place.right = place.left + w;
            place.bottom = place.top + h;
        }
        error = "Task failed";
        if (!stretchcopy(place, &picture, plat::clnone, &pagebitmap)) return false;
        // Applied to the finished page, unlike greyscale, which works on the picture. Its result
        // is not tested, so a page that could not be softened is still printed.
        if (smooth) applyfilters(&pagebitmap, "blur3");
        std::string reason;
        if (!plat::print::printpage(names[size_t(index)], pagebitmap, title, copies, reason)) {
            // The job did not reach the printing system whole: say so instead of reporting success.
            printerrortext += names[size_t(index)] + ": " + reason + "\r\n";
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Task failed";
        return false;
    }
}

// Runs the recurring work in a fixed order: clean up, drop expired records, write the shared file,
// then read it, so that a change written here reaches virtualprinters in the same call.
void ttools::upkeep() {
    const int64_t now = tickms();
    const std::string file = printersfile();
    if (now >= cleanupdue) {
        cleanupdue = now + upkeepevery;
        // Renewed announcements without changes do not set listchanged, so the file would keep its
        // old time although its printers are still there. This forces a write once per cleanup
        // period.
        if (listtouched) {
            listtouched = false;
            listchanged = true;
        }
        deleteoldfiles(file, 1);
    }
    if (maintaining()) {
        // This computer's own printers join the list it shares, once per process.
        loadlocalprinters();
        for (ttoolinfo& r : printlist)
            if (r.inuse && r.address != 0 && r.expiry < now) {
                r = ttoolinfo{};
                listchanged = true;
            }
        if (listchanged || !tmisc::fileexists(file)) {
            listchanged = false;
            std::string text, error;
            printlisttext(text);
            tio* io = getio();
            const bool wasquiet = io->quiet;
            io->quiet = true;
            io->savefileretry(file, text, error, filetries);
            io->quiet = wasquiet;
        }
    }
    readprintersfile(forcecycle);
}

// Reloads the virtualprinters table when the file's time differs from the last one seen, or when
// forced. A missing file counts as time -1, so its disappearance is noticed once and not handled
// again on each call.
void ttools::readprintersfile(bool force) {
    const std::string file = printersfile();
    const int64_t stamp = tmisc::fileexists(file) ? int64_t(plat::sys::filelastwrite(file)) : -1;
    if (!force && stamp == printersfilestamp) return;
    printersfilestamp = stamp;
    std::string text;
    // A file that is missing or could not be read is treated as empty, which clears the table or
    // brings in the own printers, as the fallback in the next line decides.
    if (stamp < 0 || !loadshared(file, text, fileslimit)) text.clear();
    // The qualified name is the namespace's own setting; without the prefix the member table of
    // the same name would be meant. An open dialog also asks for the fallback, so its list can
    // offer the local printers.
    loadvirtualprinters(text, ::tolvex::virtualprinters || dialogopen);
}

} // namespace tolvex
