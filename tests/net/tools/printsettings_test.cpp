// The print dialog's choices: the settings file with its bounds, the page range, the printer
// labels and the chosen folder's files.
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/startup/folders.h"
#include "net/client/clientredirect.h"
#include "net/web/html.h"
#include "platform/sys/paths.h"
#include "tests/net/tools/toolsfixture.h"

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

using namespace testing;

class PrintSettings : public toolstest {
protected:
    // Turns a system path such as C:\pics into the host's own path, which the standard file
    // streams need.
    static std::string native(const std::string& syspath) {
        std::string n;
        plat::sys::tonative(syspath, n);
        return n;
    }
    // The folder is created first, as an ofstream does not create it. Binary mode keeps the \r\n
    // line ends as given.
    void writesettings(const std::string& text) {
        const std::string path = native(ttools::printsettingsfile());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Returns the whole file byte for byte, and an empty string when it cannot be opened.
    static std::string readnative(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Source is held to 0 to 6, page range and orientation to 0 to 2, copies and from to at least 1,
// printer to at least 0, and to is never below from: from 3 with to -5 gives 3 and 3. A line that
// is missing yields its default and not the value loaded before, as the last row shows: copies is
// back at 1 after the 3 of the row above.
TEST_F(PrintSettings, ValuesAreKeptWithinTheirBounds) {
    struct row {
        const char* text;
        int source, copies, from, to, pagerange, printer, orientation;
    } rows[] = {
        {"source: 99\r\ncopies: 0\r\nfrom: 3\r\nto: -5\r\n", 6, 1, 3, 3, 0, 0, 0},
        {"source: -2\r\nfrom: -1\r\npagerange: 7\r\nprinter: -4\r\norientation: 9\r\n", 0, 1, 1, 1, 2, 0, 2},
        {"source: 5\r\ncopies: 3\r\nfrom: 2\r\nto: 9\r\npagerange: 2\r\nprinter: 4\r\norientation: 1\r\n", 5, 3, 2, 9, 2,
         4, 1},
        {"garbage \x01\xff", 0, 1, 1, 1, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        writesettings(r.text);
        tools->loadprintsettings();
        const ttools::printchoices& c = tools->choices;
        EXPECT_EQ(c.source, r.source);
        EXPECT_EQ(c.copies, r.copies);
        EXPECT_EQ(c.from, r.from);
        EXPECT_EQ(c.to, r.to);
        EXPECT_EQ(c.pagerange, r.pagerange);
        EXPECT_EQ(c.printer, r.printer);
        EXPECT_EQ(c.orientation, r.orientation);
    }
}

TEST_F(PrintSettings, SavedToBothFoldersAndReadBack) {
    ttools::printchoices& c = tools->choices;
    c = {};
    c.number = c.fliph = true;
    c.orientation = 2;
    c.copies = 2;
    c.printfromfolder = "C:\\pics\\";
    c.source = 5;
    c.from = 2;
    c.to = 4;
    c.pagerange = 2;
    tools->saveprintsettings();
    // Compared as a whole, so the order of the lines, the \r\n ends, the flags written as 1 or 0
    // and the lines of empty values are all fixed. A new choice has to be added here too.
    const std::string expected = "number: 1\r\ngreyscale: 0\r\nsmooth: 0\r\nstretch: 0\r\nallframes: 0\r\nflipv: 0\r\n"
                                 "fliph: 1\r\ninvert: 0\r\norientation: 2\r\ncopies: 2\r\nprintfromfile: \r\n"
                                 "printfromfolder: C:\\pics\\\r\nprintfromurl: \r\nsource: 5\r\nprinter: 0\r\n"
                                 "pagerange: 2\r\nfrom: 2\r\nto: 4\r\n";
    // The same text must lie in both places, the settings file and its copy in the temporary
    // folder.
    EXPECT_EQ(readnative(native(ttools::printsettingsfile())), expected);
    EXPECT_EQ(readnative(native(makertempfolder() + "zr.print-settings.txt")), expected);
    // Reset first, so the values below can only come from the file.
    c = {};
    tools->loadprintsettings();
    EXPECT_TRUE(c.number && c.fliph && !c.flipv);
    EXPECT_EQ(c.printfromfolder, "C:\\pics\\");
    EXPECT_EQ(c.to, 4);
}

// from and to count from 1, while current, first and last count from 0: 2 to 4 becomes 1 to 3. A
// from of 0 gives page 0, not -1. All pages end at 2147483646, one below the largest 32-bit int,
// so last + 1 still fits. Source 4 has one page and ignores the range.
TEST_F(PrintSettings, PageRangeByChoice) {
    struct row {
        int source, range, from, to, current, first, last;
    } rows[] = {
        {5, 0, 1, 1, 0, 0, 2147483646}, // all pages
        {0, 1, 1, 1, 3, 3, 3},          // the current page
        {5, 2, 2, 4, 0, 1, 3},          // a range
        {5, 2, 3, 2, 0, 2, 2},          // 3 to 2 prints page 3 only
        {0, 2, 0, 0, 0, 0, 0},
        {4, 2, 2, 4, 0, 0, 0}, // a one-page source
        {1, 0, 1, 1, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.source << " " << r.range << " " << r.from << "-" << r.to);
        tools->choices.source = r.source;
        tools->choices.pagerange = r.range;
        tools->choices.from = r.from;
        tools->choices.to = r.to;
        tools->currentpage = r.current;
        // No row expects -1, so a call that left either value unset would fail.
        int first = -1, last = -1;
        tools->pagerange(first, last);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
}

TEST_F(PrintSettings, PrinterLabelsAndFolderFiles) {
    EXPECT_EQ(tools->printerlabel(0), tools->localcaption);
    // Of these two addresses the loopback one is labelled "m#", the other "m" and its last part,
    // 42.
    EXPECT_EQ(tools->printerlabel(ip(127, 0, 0, 9)), "m#");
    EXPECT_EQ(tools->printerlabel(ip(192, 168, 1, 42)), "m42");
    // Created from 12 down to 1, so the sorted list cannot come from the order of creation.
    for (int i = 12; i >= 1; --i)
        root.put("pics/p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".gif", "GIF89a");
    root.put("pics/notes.txt", "text");
    root.put("pics/sub/deeper.gif", "GIF89a");
    tools->choices.printfromfolder = "C:\\pics";
    int count = 0;
    std::string text;
    tools->listfolderfiles(count, text);
    // The 12 pictures and notes.txt. Files are not filtered by kind here, and the one in the
    // subfolder is left out.
    EXPECT_EQ(count, 13);
    // The first 17 characters are the whole first entry; "notes" sorts before "p01".
    EXPECT_EQ(text.substr(0, 17), "C:\\pics\\notes.txt");
    EXPECT_NE(text.find("C:\\pics\\p01.gif\r\nC:\\pics\\p02.gif\r\n"), std::string::npos);
    tools->choices.printfromfolder.clear();
    // An empty folder name sets the count to 0 again, replacing the 13 of the call before.
    tools->listfolderfiles(count, text);
    EXPECT_EQ(count, 0);
}

// ondone serves both clients and tells them apart by the object it is given. A finished print job
// may add a line to printerrortext; a finished download sets downloadstate and, on success,
// pagebitmap.
TEST_F(PrintSettings, DoneNoticesCollectFailedPagesAndLoadDownloads) {
    tclientredirect& job = *tools->printjobclient;
    const std::string failed = resulttext(errorcodeoftext("Task failed"), false);
    struct row {
        int status;
        std::string added;
    } rows[] = {
        {200, ""}, {904, ""}, {404, failed}, {500, resulttext(500, false)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.status);
        // Text already present shows that a failure is appended and that 200 and 904 leave the
        // text alone. With pagecounter at 3 the new line names page 3.
        tools->printerrortext = "before\r\n";
        tools->pagecounter = 3;
        job.resultcode = r.status;
        tools->ondone(&job);
        EXPECT_EQ(tools->printerrortext, "before\r\n" + (r.added.empty() ? "" : captiontext("page") + " 3 => " + r.added +
                                                                             "\r\n"));
    }
    // Makes sure the looked-up text really is the one for "Task failed"; otherwise both sides of
    // the comparison above could agree on a wrong text.
    EXPECT_NE(failed.find("Task"), std::string::npos) << failed;

    tclientredirect& download = *tools->downloadclient;
    struct drow {
        int status;
        std::string data;
        // 1 means the picture was loaded; a failure is stored as the complement of its code, so
        // 404 becomes -405. Being negative, it cannot be mistaken for 0 or 1.
        int state;
    } drows[] = {
        {200, gethtml()->iconimage("gif"), 1},
        {200, "not a picture", ~errorcodeoftext("Unknown format")},
        {404, "", ~404},
        {904, "", ~904},
    };
    for (const drow& r : drows) {
        SCOPED_TRACE(r.status);
        tools->downloadstate = 0;
        tools->printerrortext.clear();
        download.resultcode = r.status;
        download.receivedcontent = r.data;
        tools->ondone(&download);
        EXPECT_EQ(tools->downloadstate, r.state);
        // A failed download is reported through the state alone and adds nothing to the text of
        // the failed pages.
        EXPECT_EQ(tools->printerrortext, "");
        if (r.state == 1) {
            EXPECT_GT(tools->pagebitmap.width(), 1);
        }
    }
}

} // namespace
} // namespace tolvex
