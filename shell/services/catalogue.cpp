/*
 * Answers questions about the built-in programs, each known by its command line switch. Nearly all
 * of them go through programcatalogue, which lower-cases the switch, fills one entry from the
 * fixed table and reports whether it was found; the small getters then pick a field from that
 * entry. A test catalogue, while it is not empty, replaces the fixed table completely.
 * programswitch supplies the switches by position, and programlisthtml walks them to build a list
 * of links. Some flags depend on datawritable and standardinstance at the moment of the lookup, so
 * an entry should not be kept for later.
 */
#include "core/services/catalogue.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "platform/win/win.h"
#include "shell/services/catalogueicons.h"

#include <array>

namespace tolvex {

namespace {

// One date for all entries of the fixed table. programcatalogue sets it before the search, so a
// caller gets it even for an unknown switch.
constexpr const char* catalogueversiondate = "01FEB2012";

// The product's own description and built-in help.
constexpr const char* productdescriptiontext =
    "See and hear time through analogue Tolvex. A clock with all the flavours of yesteryear and today's modern "
    "technology. Choice of 18 dials, 33 chimes, Ships Bells and 4 alarms.";
// In the help markup of the help viewer: the first line is a topic, as is a line after two
// empty ones.
constexpr const char* producthelptext =
    "raw:Using the clock\r\n"
    "Right click the dial for its menu.\r\n"
    "*Ctrl+M shows the menu.\r\n"
    "*Ctrl+C or Home centres the dial.\r\n"
    "*Ctrl+T sets the time and Ctrl+H shows this help.\r\n\r\n\r\n"
    "Settings\r\n"
    "The settings window chooses the dial, the hands, the chime and its style, and sets the four alarms.\r\n";

// One fixed entry. The switch must be written in lower case, because the lookup lower-cases its
// key and then compares exactly. A null description stands for the shared product text.
struct row {
    const char* programswitch;
    const char* title;
    const char* version;
    // A sum of bits, tested by programhasflag and by the named masks. For example 171 is
    // 128+32+8+2+1, so bit 7 is set and bit 6 is not; 107 is 64+32+8+2+1, the other way round.
    int flags;
    const char* description;
};

// The product's four entries share the description; their flags are those of the table
// (the conditional flags of "/restricted" and "/program" are added at lookup).
constexpr std::array<row, 34> rows{{
    {"", "Tolvex", "3.00.24100", 97, nullptr},
    {"/restricted", "Tolvex", "3.00.24100", 64, nullptr},
    {"/program", "Tolvex", "3.00.24100", 64, nullptr},
    {"/nomenu", "Tolvex", "3.00.24100", 96, nullptr},
    {"/setup", "Setup Wizard", "1.00.662", 16, "Install software program onto your computer"},
    {"/remove", "Removal Wizard", "1.00.484", 17, "Simple step by step program removal"},
    {"/menu", "Introduction Menu", "1.00.170", 145,
     "Simple and easy \"Introduction Menu\" with various setup and information options initially shown upon running "
     "program for the first time, or if a different version is detected"},
    {"/help", "Help", "1.00.132", 1, "View help in a separate window"},
    {"/pguide", "Program Guide", "1.00.070", 153, "View detailed list of built-in programs"},
    {"/phtml", "Packed HTML", "1.00.520", 171,
     "Create interactive web documents, portable websites and virtual folders in a standalone, installation free "
     "Windows executable (exe). Built-in web browser. Password protect. Export. File list. Print."},
    {"/readme", "Read Me", "1.00.020", 168, "Plain text viewer"},
    {"/browse", "Browse", "1.00.900", 171,
     "Compact, safe, tabbed web browser. View basic web content reliably. No java. No scripts. No hidden downloads. "
     "Crash resistant."},
    {"/view", "View", "1.00.500", 171,
     "Compact, safe, non-tabbed web browser. View basic web content reliably. No java. No scripts. No hidden "
     "downloads. Crash resistant."},
    {"/play", "Play", "1.00.862", 171,
     "Play music files direct from your folders - no need for complicated play lists or setup. Navigate to folder "
     "and play."},
    {"/pix", "Diz", "1.00.900", 175,
     "Preview images and animations in realtime. Directly edit animation properties: delay and transparency. "
     "Convert animations and gifs into full color, 32bit animated cursors. Full screen slideshow."},
    {"/icons", "Icons", "1.00.250", 175,
     "Generate high quality icons in full color. Supports 1, 4, 8, 24 and 32 bit color icons. Realtime screen "
     "capture. Paste to fit."},
    {"/ibrowser", "Image Browser", "1.00.530", 175, "Browse images in a folder. Print and save."},
    {"/aedit", "Audio Edit", "1.00.1802", 171,
     "Record, edit and play audio wave files (wav) in realtime with ease - sound editing made a breeze."},
    {"/textref", "Text Reference", "1.00.151", 171,
     "Text document cross-referencing for plain text files (txt). Words and names automatically hyperlink to "
     "document filenames. Smart text enhancement formatting. Realtime information header/footer. One click backup "
     "to date stamped sub-folder."},
    {"/ffind", "File Find", "1.00.370", 171,
     "Find tricky, hard to locate, or lost and forgotten files. Complex inclusion and exclusion search masks and "
     "file size leeway filtering. Search results history."},
    {"/explore", "Explore", "1.00.805", 171,
     "Navigate drives, folders and files comfortably using the single click web style interface. View text, html, "
     "image and animation files directly."},
    {"/text", "Text", "1.00.168", 171,
     "View plain text documents (txt) without fuss. Line spacing 1.0-4.0. Word count."},
    {"/safe", "Safe", "1.00.370", 171,
     "Hassle free strong encryption for plain text, html and images. Paste in an image or plain text and click "
     "encode followed by a password to secure."},
    {"/sfile", "Secure File", "1.00.422", 171,
     "Secure important files from prying eyes with strong encryption. File overwrite and RAM only encoding for "
     "ultimate security."},
    {"/ecc", "Electronic Card Creator", "3.00.1025", 171,
     "Author full color, animated, musical electronic greeting cards for the computer. Drag and drop animations, "
     "gifs and music directly onto card surface. WYSIWYG editing. Up to 1024 animations. 3D graphical text. Web "
     "links. Custom cursors. Custom card icon. Password protect."},
    {"/tgif", "Text to GIF", "1.00.072", 171,
     "Create stunning 3D, multicolor, shaded, flashing text gifs. Realtime preview. Variable flash rate."},
    {"/wserver", "Web Server", "1.00.600", 171,
     "Directly host a website on your computer. Compact, stable internet website server. Raw traffic logs and "
     "statistics. Custom server port. Realtime hits and bandwidth readout. Save as standalone website server "
     "(exe)."},
    {"/pserver", "Print Server", "2.00.480", 107,
     "Share a computer's printer/s with other Orvel Vavuzeruvuz' programs over a local network. Browser driven, "
     "upload an image and print web panel. Print queue. Pause. Realtime stats."},
    {"/lsm", "Local Services Map", "1.00.820", 107,
     "Dynamic, self-maintaining, intranet sitemap for Orvel Vavuzeruvuz' web service enabled programs. View all "
     "active Orvel Vavuzeruvuz' web servers and print servers in one place."},
    {"/lview", "Log View", "1.00.102", 171,
     "View web traffic log files (txt/log). Built-in web browser. Line by line highlighting. Find."},
    {"/lstats", "Log Statistics", "1.00.122", 171,
     "Generate and view web traffic statistics report. Supports raw traffic log files in CLF plain text format. "
     "Built-in web download. Print. Find."},
    {"/ctimer", "Countdown Timer", "1.00.152", 171,
     "Countdown time in days, hours, minutes and seconds. Large realtime counter. Visual and audio notification. "
     "Single click start/stop. Run list."},
    {"/cgrab", "Clipboard Grabber", "1.00.082", 107,
     "Automatically capture clipboard images to file. Visual notification. Definable save image format."},
    {"/ic", "Image Converter", "1.00.230", 43,
     "Drag and drop, batch convert animation and image files. Image format. Filename style. Transparent mode."},
}};

// The order in which programswitch hands out the switches, separate from the order of the rows. A
// row missing here, such as "/readme", can still be looked up but does not appear in lists. A new
// program therefore needs a row and a place here, and the array size must grow with it.
constexpr std::array<const char*, 33> orderlist{
    "/pguide", "/help",    "/aedit", "/play",   "/pix",     "/ibrowser", "/ic",     "/icons",  "/tgif",
    "/cgrab",  "/text",    "/textref", "/safe", "/sfile",   "/browse",   "/view",   "/lview",  "/lstats",
    "/explore", "/ffind",  "/phtml", "/ctimer", "/ecc",     "/wserver",  "/pserver", "/lsm",   "",
    "/program", "/restricted", "/nomenu", "/menu", "/remove", "/setup"};

// The product's own switches, which share its icon and have no short name. Expects a lower-case
// key.
bool isproductswitch(const std::string& sw) {
    return sw.empty() || sw == "/restricted" || sw == "/program" || sw == "/nomenu";
}

// Kept inside a function so that it exists on first use, whatever the order in which static
// objects are set up. Empty means that the fixed table is in use.
std::vector<tcatalogueentry>& testcatalogue() {
    static std::vector<tcatalogueentry> entries;
    return entries;
}

// Fills the entry from the fixed table. It leaves date and name as programcatalogue set them, and
// touches nothing when the key is unknown.
bool builtinentry(const std::string& key, tcatalogueentry& entry) {
    for (const row& r : rows) {
        if (key != r.programswitch) continue;
        entry.programswitch = r.programswitch;
        entry.title = r.title;
        entry.version = r.version;
        entry.flags = r.flags;
        entry.description = r.description != nullptr ? r.description : productdescriptiontext;
        if (isproductswitch(key)) {
            // The product entries get no small icon here, and "/nomenu" gets no help, so
            // hasprogramhelp is false when it is the active switch.
            entry.largeicon = mainicon;
            if (key != "/nomenu") entry.help = producthelptext;
        } else {
            // The other programs have drawn icons but no help text, so resolvehelp fails for them.
            entry.smallicon = catalogueicon(key, false);
            entry.largeicon = catalogueicon(key, true);
        }
        // Read at the moment of the lookup: the data folder's write test and the instance kind.
        if (key == "/restricted" && !datawritable && standardinstance) entry.flags |= builtinprogram;
        // datawritable decides which of the two switches gains the flag: "/program" when it is
        // true, "/restricted" when it is false. Without standardinstance neither gains it. Only
        // "/program" can also gain mayautostart.
        if (key == "/program" && datawritable && standardinstance) entry.flags |= builtinprogram | mayautostart;
        return true;
    }
    return false;
}

} // namespace

// Looks up a switch in any case and fills the whole entry, whatever it held before. An unknown
// switch gives false and a blank entry with just the date, so the getters can read their field
// without testing the result.
bool programcatalogue(const std::string& sw, tcatalogueentry& entry) {
    entry = tcatalogueentry{};
    entry.date = catalogueversiondate;
    try {
        const std::string key = lowerascii(sw);
        // The name is the switch without its slash: "/PLAY" gives "play". The test for an empty
        // key must come first, since the product's main switch is empty and substr(1) would throw.
        entry.name = key.empty() ? "" : key.substr(1);
        bool found = false;
        if (testcatalogue().empty()) {
            found = builtinentry(key, entry);
        } else {
            for (const tcatalogueentry& e : testcatalogue()) {
                if (lowerascii(e.programswitch) != key) continue;
                // A test entry replaces everything, including the date and name set above.
                entry = e;
                found = true;
                break;
            }
        }
        // An entry without a title counts as not found.
        found = found && !entry.title.empty();
        if (!found) {
            // A failed search may leave a name or other fields behind. The date is saved over the
            // reset so that nothing else survives.
            const std::string date = entry.date;
            entry = tcatalogueentry{};
            entry.date = date;
            return false;
        }
        // The product has no short name: without this "/program" would be called "program". Test
        // entries keep the name they bring.
        if (isproductswitch(key) && testcatalogue().empty()) entry.name.clear();
        if (entry.summary.empty()) entry.summary = entry.description;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Gives the switch at a position counted from 0 and returns false past the end, which is how a
// loop over the programs stops. Test the result and not sw: position 26 succeeds with the empty
// switch of the product itself.
bool programswitch(int position, std::string& sw) {
    sw.clear();
    if (!testcatalogue().empty()) {
        // Test entries come in their own order, but the length of orderlist limits them too: of 40
        // test entries the first 33 are listed.
        if (position < 0 || position >= int(orderlist.size()) || size_t(position) >= testcatalogue().size())
            return false;
        sw = testcatalogue()[size_t(position)].programswitch;
        return true;
    }
    if (position < 0 || position >= int(orderlist.size())) return false;
    sw = orderlist[size_t(position)];
    return true;
}

std::string programtitle(const std::string& sw) {
    tcatalogueentry entry;
    programcatalogue(sw, entry);
    return entry.title;
}

// The icon is the large one. Both strings are set even when the result is false.
bool programtitleandicon(const std::string& sw, std::string& title, std::string& icon) {
    tcatalogueentry entry;
    const bool found = programcatalogue(sw, entry);
    title = entry.title;
    icon = entry.largeicon;
    return found;
}

bool findprogramdescription(const std::string& sw, std::string& description) {
    tcatalogueentry entry;
    const bool found = programcatalogue(sw, entry);
    description = entry.description;
    return found;
}

std::string programdescription(const std::string& sw) {
    std::string description;
    findprogramdescription(sw, description);
    return description;
}

std::string programversion(const std::string& sw) {
    tcatalogueentry entry;
    programcatalogue(sw, entry);
    return entry.version;
}

// Gives the help as it is stored; resolvehelp is the one that can decode it.
bool programhelp(const std::string& sw, std::string& help) {
    tcatalogueentry entry;
    const bool found = programcatalogue(sw, entry);
    help = entry.help;
    return found;
}

bool isprogramswitch(const std::string& sw, int& flags) {
    tcatalogueentry entry;
    const bool found = programcatalogue(sw, entry);
    flags = entry.flags;
    return found;
}

// bit is a position from 0 to 7, not a mask. Other positions and unknown switches give false. For
// "/play" with flags 171, bit 7 tests 171 & 128 and gives true, while bit 6 tests 171 & 64 and
// gives false.
bool programhasflag(const std::string& sw, int bit) {
    if (bit < 0 || bit > 7) return false;
    int flags = 0;
    return isprogramswitch(sw, flags) && (flags & (1 << bit)) != 0;
}

bool issingleinstance(const std::string& sw) {
    return programhasflag(sw, 6);
}

// Bit 7 belongs to the program that is running now. The product's empty switch has 97, which is
// 64+32+1, so it gives false there.
bool canrunnewinstance() {
    return programhasflag(activeswitch, 7) && standardinstance;
}

namespace catalogue {
std::string programname(const std::string& sw) {
    tcatalogueentry entry;
    programcatalogue(sw, entry);
    return entry.name;
}
} // namespace catalogue

// Finds the help text to show, with the title of its program and the topic to open at. Normally
// that is the help of the active switch. Without any help it returns false, with help empty and
// the title still the default one.
bool resolvehelp(std::string& program, std::string& help, std::string& title, std::string& topic, bool decode) {
    program = activeswitch;
    help.clear();
    title = "Tolvex";
    topic.clear();
    try {
        if (activeswitch == "/help") {
            // The help window shows the product's help unless its argument names a program after a
            // tilde. "~/play:Keys" gives program "/play" and topic "Keys", "~/play" gives the same
            // program without a topic, and plain "Keys" is a topic in the help of "/program".
            program = "/program";
            topic = switchargument;
            if (switchargument.compare(0, 2, "~/") == 0) {
                program = switchargument.substr(1);
                topic.clear();
                const size_t colon = program.find(':');
                if (colon != std::string::npos) {
                    topic = program.substr(colon + 1);
                    program.erase(colon);
                }
            }
        }
        tcatalogueentry entry;
        if (!programcatalogue(program, entry) || entry.help.empty()) return false;
        title = entry.title;
        help = entry.help;
        if (decode) tmisc::decodevalue(help);
        // Tested again because decoding may leave nothing.
        return !help.empty();
    } catch (...) {
        swallowed();
        return false;
    }
}

bool hasprogramhelp() {
    std::string program, help, title, topic;
    // Only the presence of help matters here, so the decoding is skipped.
    return resolvehelp(program, help, title, topic, false);
}

// Lists the programs that have the builtinprogram flag at this moment. The prefix stands before
// the link, the number and title inside it, and the separator between items but not after the
// last. An error ends the list early and returns what was built so far.
std::string programlisthtml(const std::string& itemprefix, const std::string& separator, bool numbered,
                            bool withlinks, bool withoutproduct) {
    std::string output;
    try {
        int item = 0;
        std::string sw;
        for (int position = 0; programswitch(position, sw); ++position) {
            tcatalogueentry entry;
            // Skipped programs do not raise item, so the numbers shown have no gaps.
            if (!programcatalogue(sw, entry) || (entry.flags & builtinprogram) == 0) continue;
            // Compared by title because the product has several switches with the same one.
            if (withoutproduct && sametext(entry.title, "Tolvex")) continue;
            std::string opening, closing;
            if (withlinks) {
                // The image refers to this name and the store tag in the same link supplies its
                // data, so both must use the same one. The position keeps it unique in the page
                // whichever programs are left out.
                const std::string iconname = "programicons." + std::to_string(position) + ".img";
                opening = "<a href=\"http://*/uc.run?" + escapemarkup(exename) + " " + sw + "\">" +
                          "<img src=\"http://*/stored/" + iconname + "\" height=20><tabto width=30>" +
                          "<store name=\"" + iconname + "\" value=\"b64:" +
                          getio()->base64encode("anm:t1#" + entry.smallicon, 0) + "\">";
                closing = "</a>";
            }
            ++item;
            if (!output.empty()) output += separator;
            output += itemprefix + opening;
            if (numbered) output += std::to_string(item) + ". ";
            output += entry.title + closing;
        }
    } catch (...) {
        swallowed();
    }
    return output;
}

// Stops the program, after a message, when it carries an appended pack that is not empty and whose
// content does not begin with "pay:". In the other cases it simply returns.
void refusepackedswitch(const std::string& parameter) {
    try {
        std::string settings, content;
        if (!readappendedpack("", settings, content)) return;
        if (settings.empty() && content.empty()) return;
        if (content.compare(0, 4, "pay:") == 0) return;
        plat::win::messagebox("Error",
                              captiontext("option") + " \"" + parameter + "\" " + escapemarkup("not available"));
    } catch (...) {
        swallowed();
        // An error while reading the pack or showing the message lets the program go on instead of
        // stopping it.
        return;
    }
    // Stands after the try block so that the catch above cannot swallow anything it throws.
    fatalstop();
}

// Replaces the whole test catalogue; an empty list brings the fixed table back. There is no lock,
// so no lookup may run at the same time.
void settestcatalogue(std::vector<tcatalogueentry> entries) {
    testcatalogue() = std::move(entries);
}

} // namespace tolvex
