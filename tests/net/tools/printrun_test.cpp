// The print dialog and its run on the headless back end: fake local printers record each job,
// python3 peers play a web server and a remote printer, and the service's tick drives the run
// inside the dialog's modal loop until the dialog closes by itself.
#include "net/tools/tools.h"

#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "net/lookups/lookups.h"
#include "net/sockets/network.h"
#include "platform/net/sockets.h"
#include "platform/print/print.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/net/tools/printfixture.h"
#include "tests/net/tools/pythonpeer.h"
#include "tests/support/commandoutput.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/text/virtualdroplist.h"

#include <filesystem>

namespace tolvex {
namespace {

using namespace testing;

// A control of five pages, each filled with its own colour, whose current page is 2.
class pagedcontrol : public tvirtualcontrol {
public:
    using tvirtualcontrol::tvirtualcontrol;
    // The colour carries the page index, so a test can tell from one pixel of a job which page was
    // asked for.
    bool printpage(plat::bitmap* b, int32_t width, int32_t& page, int32_t height) override {
        b->reset(width, height, shade(page));
        return true;
    }
    // More than one page, so a run that ignored the choice of the current page would show up as
    // extra jobs.
    int printpagecount() override { return 5; }
    // Counted from 0: index 2 is the page a user knows as page 3.
    int printcurrentpage() override { return 2; }
};

class PrintRun : public printruntest {};

// The file that is no picture stands between the sixth and seventh pictures. It has to be passed
// over without a job, a message or an end to the run, so job i still shows picture i.
TEST_F(PrintRun, APrintTextOfTwelvePicturesGivesTwelveJobsInOrder) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += picturefile("p" + std::to_string(i) + ".bmp", shade(i), 40, 60) + "\r\n";
        if (i == 5) text += notapicture() + "\r\n";
    }
    tools->choices.number = true;
    // Stored before the dialog opens, so the choices hold whether the dialog takes them from
    // memory or from the settings file. The other tests do the same.
    tools->saveprintsettings();
    // False when the dialog was not shown or needed more than the 3000 rounds runprint allows.
    ASSERT_TRUE(printrun([&] { return tools->printtext(nullptr, text); }));
    const std::vector<plat::print::fakejob>& jobs = plat::print::fakejobs();
    ASSERT_EQ(jobs.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const plat::bitmap& page = jobs[size_t(i)].picture;
        // The pictures have the size of the 40 x 60 page and fill it. The point (20, 20) keeps
        // clear of the page number at the bottom.
        EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 3), shade(i));
        // Pages after the first carry their number in the bottom right corner.
        EXPECT_EQ(darkin(page, page.width() * 3 / 4, page.height() * 9 / 10), i > 0);
        // Looks at columns 0 to 19 of rows 54 to 59. A shade's channels add up to at least 90 + 91
        // + 120 = 301, above darkin's limit of 200, so only the number's ink can count as dark.
        EXPECT_FALSE(darkin(page, 0, page.height() * 9 / 10, page.width() / 2)) << "only the corner";
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(tools->dialogopen);
}

TEST_F(PrintRun, AFolderPrintsItsPicturesAndARangeThreeToTwoPrintsPageThree) {
    // The leading zero makes the order by name equal the order by number; without it p10 would
    // sort before p2 and the shades would not match the page indexes.
    for (int i = 0; i < 12; ++i)
        picturefile("folder/p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp", shade(i), 40, 60);
    // Sorts after the pictures and must not become a thirteenth job.
    root.put("folder/readme.txt", "not a picture");
    struct row {
        int pagerange, from, to;
        std::vector<int> pages;
    };
    // The range is given from 1, the expected pages from 0. From 3 to 2 is cut to the single page
    // 3, index 2; 11 to 20 covers indexes 10 to 19, of which the folder has pictures for 10 and
    // 11.
    const row rows[] = {
        {0, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {2, 3, 2, {2}},
        {2, 11, 20, {10, 11}},
    };
    for (const row& r : rows) {
        // Gives each row its own number in a failure message: 11, 232 and 330.
        SCOPED_TRACE(r.pagerange * 100 + r.from * 10 + r.to);
        plat::print::fakejobs().clear();
        // Clears what the row before left, as the dialog saves its choices when it closes.
        tools->choices = {};
        tools->choices.source = 5;
        tools->choices.printfromfolder = "C:\\folder";
        tools->choices.pagerange = r.pagerange;
        tools->choices.from = r.from;
        tools->choices.to = r.to;
        tools->saveprintsettings();
        ASSERT_TRUE(printrun([&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); }));
        const std::vector<plat::print::fakejob>& jobs = plat::print::fakejobs();
        // Has to stop the test on a mismatch, because the loop below indexes r.pages by job
        // number.
        ASSERT_EQ(jobs.size(), r.pages.size());
        for (size_t i = 0; i < jobs.size(); ++i)
            EXPECT_EQ(jobs[i].picture.pixel(20, 20), shade(r.pages[i])) << "job " << i;
    }
}

TEST_F(PrintRun, TheCurrentPageOfAControlPrintsThatPageOnlyWithTheOptions) {
    tvirtualform* form = newform();
    auto* control = new pagedcontrol(form);
    control->printable = 1;
    // 1 asks for the current page, so of the control's five pages just index 2 may arrive.
    tools->choices.pagerange = 1;
    tools->choices.copies = 2;
    tools->choices.orientation = 2;
    tools->saveprintsettings();
    ASSERT_TRUE(printrun([&] { return tools->printdialog(nullptr, control); }));
    const std::vector<plat::print::fakejob>& jobs = plat::print::fakejobs();
    ASSERT_EQ(jobs.size(), 1u);
    // Two copies are one job that carries the count, not two jobs.
    EXPECT_EQ(jobs[0].copies, 2);
    // Turned to landscape on the tall page, the middle still shows page 3.
    EXPECT_EQ(jobs[0].picture.pixel(20, 30), shade(2));
    // Deleted here, ahead of TearDown, which frees the form the control was built with.
    delete control;
}

TEST_F(PrintRun, AUrlSourcePrintsOnePageAndA404EndsTheRunWithItsErrorShownAtClose) {
    // The peers are python3 scripts; the command prints a path when python3 is found and nothing
    // otherwise.
    if (commandoutput("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
    // Writes the file the first peer serves. The peer runs on the host and so gets the native path
    // from root.n, not the system path.
    const std::string picture = picturefile("web.bmp", shade(7), 30, 30);
    pythonpeer server(root.path(), "file", root.n("web.bmp"));
    pythonpeer missing(root.path(), "status", "404 Not Found");
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(missing.port(), 0);
    tools->choices.source = 6;
    // The host is given as a number because the fixture's resolver answers 0 for names.
    tools->choices.printfromurl = "http://127.0.0.1:" + std::to_string(server.port()) + "/web.bmp";
    tools->saveprintsettings();
    ASSERT_TRUE(printrun([&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); }));
    ASSERT_EQ(plat::print::fakejobs().size(), 1u);
    EXPECT_EQ(plat::print::fakejobs()[0].picture.pixel(20, 30), shade(7));
    EXPECT_TRUE(messages.empty());

    // A 404, a redirect to another scheme and a body over the size limit each end the run with
    // nothing printed; the reason shows when the dialog closes.
    root.put("big.bin", std::string(size_t(ttools::downloadlimit) + 1000, 'x'));
    pythonpeer big(root.path(), "file", root.n("big.bin"));
    pythonpeer away(root.path(), "redirect", "ftp://127.0.0.1/web.bmp");
    ASSERT_GT(big.port(), 0);
    ASSERT_GT(away.port(), 0);
    // Walks over pointers, so the 404 peer can be recognised by its address below.
    for (const pythonpeer* peer : {&missing, &away, &big}) {
        messages.clear();
        tools->choices.printfromurl = "http://127.0.0.1:" + std::to_string(peer->port()) + "/gone.bmp";
        tools->saveprintsettings();
        ASSERT_TRUE(printrun([&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); }));
        // The list is not cleared after the successful run, so its one job must remain the only
        // one.
        EXPECT_EQ(plat::print::fakejobs().size(), 1u) << "nothing more printed";
        ASSERT_EQ(messages.size(), 1u);
        // rfind from position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(messages[0].rfind(captiontext("url download") + " => ", 0), 0u) << messages[0];
        // Only the 404 has its whole message compared; for the other two the prefix is enough.
        if (peer == &missing) EXPECT_EQ(messages[0], captiontext("url download") + " => " + resulttext(404, false));
    }
}

TEST_F(PrintRun, ARemotePrinterGetsTheJobAndA404IsCollected) {
    if (commandoutput("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
    struct row {
        const char* mode;
        const char* status;
        std::string error;
    };
    // An empty error marks the run that succeeds. For a 404 the message names page 1 and carries
    // the text of "Task failed", not that of 404 itself.
    const row rows[] = {{"proxy", "", ""}, {"status", "404 Not Found", captiontext("page") + " 1 => " + resulttext(errorcodeoftext("Task failed"), false)}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        // A new peer for each row, so its request list holds this row's job alone.
        pythonpeer receiver(root.path(), r.mode, r.status);
        ASSERT_GT(receiver.port(), 0);
        const std::string picture = picturefile("remote.bmp", shade(3), 16, 24);
        // The ip line is a decimal number with the address's first part in the lowest byte:
        // 0x0100007F is written as 16777343, the loopback address the peer is reached on. The 2 in
        // the title's brackets is the printer index expected in the request below.
        writeprinters("0.title: Far Printer [2]\r\n0.style: print-image\r\n0.ip: " + std::to_string(0x0100007F) +
                      "\r\n0.port: " + std::to_string(receiver.port()) +
                      "\r\n0.filename: /print.job\r\n0.width: 16\r\n0.height: 24\r\n");
        tools->choices = {};
        tools->choices.copies = 3;
        tools->choices.greyscale = true;
        tools->saveprintsettings();
        ASSERT_TRUE(printrun([&] { return tools->printtext(nullptr, picture); }));
        // The fixture's local printer "Tall" is still installed, so an empty list shows the job
        // went to the remote one.
        EXPECT_TRUE(plat::print::fakejobs().empty()) << "nothing printed here";
        const std::vector<std::string> requests = receiver.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string& request = requests[0];
        EXPECT_EQ(request.rfind("POST /print.job HTTP/1.0\r\n", 0), 0u) << request.substr(0, 200);
        // The line ends on both sides make each entry match a whole header line; "PO-Copies: 3"
        // cannot be found in a longer number.
        for (const char* line : {"\r\nPO-Number: 0\r\n", "\r\nPO-Greyscale: 1\r\n", "\r\nPO-Smooth: 0\r\n",
                                 "\r\nPO-Stretch: 0\r\n", "\r\nPO-Orientation: 0\r\n", "\r\nPO-Copies: 3\r\n",
                                 "\r\nPO-PrinterIndex: 2\r\n"})
            EXPECT_NE(request.find(line), std::string::npos) << line;
        // The blank line ends the header, and the body starts four characters later.
        const size_t end = request.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        const std::string body = request.substr(end + 4);
        EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
        plat::bitmap sent;
        std::string error, copy = body;
        ASSERT_TRUE(loadimage(&sent, copy, error)) << error;
        EXPECT_EQ(sent.width(), 16);
        // The picture travels in colour although greyscale is chosen: shade(3) is 129, 197, 207.
        // The wish goes along as PO-Greyscale.
        EXPECT_EQ(sent.pixel(8, 12), shade(3));
        if (r.error.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], r.error);
        }
        // Runs append to the list, so it is emptied before the next row counts its messages.
        messages.clear();
    }
}

TEST_F(PrintRun, TheClipboardTheScreenAndAFilePrintOnePageEach) {
    plat::bitmap clip(30, 20);
    clip.reset(30, 20, shade(4));
    plat::win::setclipboardpicture(clip);
    plat::bitmap screen(1024, 768);
    screen.reset(1024, 768, shade(5));
    plat::win::headless::setscreencontent(screen);
    tools->screenrepaintms = 0;
    struct row {
        int source;
        plat::color colour;
    };
    // Source 3 is the clipboard, 2 the screen and 4 the file. Each has a colour of its own, so a
    // mix-up of sources shows in the pixel.
    const row rows[] = {{3, shade(4)}, {2, shade(5)}, {4, shade(6)}};
    tools->choices.printfromfile = picturefile("one.bmp", shade(6), 40, 60);
    for (const row& r : rows) {
        SCOPED_TRACE(r.source);
        plat::print::fakejobs().clear();
        tools->choices.source = r.source;
        tools->saveprintsettings();
        ASSERT_TRUE(printrun([&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); }));
        ASSERT_EQ(plat::print::fakejobs().size(), 1u);
        // The middle of the 40 x 60 page is covered however the picture is turned or fitted.
        EXPECT_EQ(plat::print::fakejobs()[0].picture.pixel(20, 30), r.colour);
        tools->loadprintsettings();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintRun, WithoutPrintersThePrintButtonIsDisabledAndTheListSaysSo) {
    plat::print::setfake({}, "");
    getmisc()->sethasprinter(false);
    std::string row;
    // Starts as the opposite of what is expected, so the test fails if the look step never runs.
    bool enabled = true;
    // Answers the dialog directly, because printrun reports a failure when the print button is
    // disabled.
    const bool shown = answering({look([&](tvirtualdlg&) {
                                     row = tools->ui.printers->itemtext(0);
                                     enabled = tools->ui.print->isenabled();
                                 }),
                                  press(2)},
                                 [&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); });
    EXPECT_TRUE(shown);
    EXPECT_EQ(row, "(" + captiontext("no printers available") + ")");
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(tools->dialogopen);
}

TEST_F(PrintRun, TheSourceLinkAsksForTheFileAndShowsIt) {
    const std::string picture = picturefile("chosen.bmp", shade(9), 20, 20);
    // Takes the place of the file dialog: it fills in the path and returns true as if the user had
    // chosen it.
    setfiledialoganswer([&](bool, const std::string&, std::string& path) {
        path = picture;
        return true;
    });
    std::string before, after;
    tools->choices.source = 4;
    tools->saveprintsettings();
    const bool shown = answering({look([&](tvirtualdlg&) {
                                     before = tools->ui.sourcelink->caption();
                                     // Calls the event handler with the link as its sender, and
                                     // the caption is read again before the dialog closes.
                                     tools->ondialogevent(tools->ui.sourcelink);
                                     after = tools->ui.sourcelink->caption();
                                 }),
                                  press(2)},
                                 [&] { return tools->printdialog(nullptr, static_cast<tobjectex*>(nullptr)); });
    // The handler refers to a local of this test, so it must be gone before the test returns.
    setfiledialoganswer(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(before, captiontext("browse..."));
    // The caption is read as markup, so the path is expected in its escaped form.
    EXPECT_EQ(after, escapemarkup(picture));
    // Reads the file again, so the check sees what the dialog stored and not just what is still in
    // memory.
    tools->loadprintsettings();
    EXPECT_EQ(tools->choices.printfromfile, picture) << "saved at close";
}

} // namespace
} // namespace tolvex
