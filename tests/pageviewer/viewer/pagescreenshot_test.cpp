// Sample pages shown by a viewer in a framework window on the test script's Xvfb, read back from
// the X server and compared with golden pictures; the headless picture of each page must equal
// the X11 one. TOLVEX_UPDATE_GOLDEN=1 rewrites the goldens from the X11 pictures.
#include "pageviewer/browser/pageviewers.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/gfx/bmp.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/lists/virtualbaselist.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvex::testing {
namespace {

// TOLVEX_TEST_DATA names tests/data; the pages live beside this folder's tests.
const std::string testsdir = std::string(TOLVEX_TEST_DATA).substr(0, std::string(TOLVEX_TEST_DATA).rfind('/'));
const std::string pagesdir = testsdir + "/pageviewer/data/pages/";
const std::string goldendir = testsdir + "/pageviewer/data/golden/";
constexpr int pagewidth = 400, pageheight = 240;

std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool run(const std::vector<std::string>& args) {
    std::string command;
    for (const auto& a : args)
        command += "'" + a + "' ";
    return std::system(command.c_str()) == 0;
}

// PNG through ImageMagick, the pictures themselves as BMP.
// A scratch file of this process: the screenshot tests run side by side in one temporary folder.
std::string scratchbmp(const char* use) {
    return ::testing::TempDir() + "/golden-" + std::to_string(::getpid()) + "-" + use + ".bmp";
}

bool readpng(const std::string& png, plat::bitmap& out) {
    const std::string bmp = scratchbmp("read");
    if (!run({"/usr/bin/convert", png, "-type", "TrueColor", "BMP3:" + bmp})) return false;
    return plat::decodebmp(readfile(bmp), out);
}

bool writepng(const plat::bitmap& b, const std::string& png) {
    std::string data;
    if (!plat::encodebmp(b, data)) return false;
    const std::string bmp = scratchbmp("write");
    std::ofstream(bmp, std::ios::binary) << data;
    return run({"/usr/bin/convert", bmp, png});
}

class PageScreenshot : public formtest {
protected:
    std::unique_ptr<tvirtualform> form;
    tpageviewer* viewer = nullptr;
    x11session session;

    void SetUp() override {
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        formtest::SetUp();
        createfontmaps();
        roundedcorners = false;
    }
    void TearDown() override {
        closeform();
        session.stop();
        freefontmaps();
        formtest::TearDown();
    }
    void closeform() {
        viewer = nullptr;
        form.reset();
    }
    // A window holding a viewer that shows the markup; its content page is pagewidth x pageheight.
    // With the toolbar the viewer is a browser (preset 1) that loads the markup on its ticks.
    void openform(const std::string& markup, bool toolbar = false) {
        form = std::make_unique<tvirtualform>();
        form->setbounds({50, 40, 50 + pagewidth + 40, 40 + pageheight + 120});
        viewer = new tpageviewer(form.get());
        viewer->parent = form->rootpage;
        form->rootpage->children->add(viewer, true);
        viewer->placement = placenone;
        viewer->attach();
        viewer->setvisible(true);
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->showtoolbar = false;
        if (toolbar) viewer->setpreset(1);
        form->show();
        form->arrange();
        viewer->setbounds(10, 80, pagewidth, pageheight);
        if (toolbar) {
            viewer->internalmarkup = markup;
            viewer->navigate("http://*/internal.html");
            // Start, load with the resources, end.
            for (int i = 0; i < 3 && (viewer->loading || i == 0); ++i) viewer->tick();
            viewer->updatetoolbar();
        } else {
            viewer->currentaddressvalue = "http://host/page.html";
            viewer->source = markup;
            viewer->rebuild(true, true);
        }
        form->repaintwindow();
    }
    plat::rect contentrect() const { return viewer->content->clientrectonform(); }
    plat::rect viewerrect() const { return viewer->clientrectonform(); }
    plat::bitmap bufferpart() const { return bufferpart(contentrect()); }
    plat::bitmap bufferpart(const plat::rect r) const {
        plat::bitmap out(r.width(), r.height());
        const plat::bitmap& b = form->handle()->buffer();
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                out.setpixel(x, y, b.pixel(r.left + x, r.top + y));
        return out;
    }
    // The content as the X server shows it, once it equals the back buffer (bounded polling).
    plat::bitmap serverpart() { return serverpart(contentrect()); }
    plat::bitmap serverpart(const plat::rect r) {
        const plat::rect b = form->bounds();
        const plat::bitmap want = bufferpart(r);
        plat::bitmap got(r.width(), r.height());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            plat::win::waitevents(10);
            paintround();
            XImage* image = XGetImage(session.probe, DefaultRootWindow(session.probe), b.left + r.left, b.top + r.top,
                                      unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
            if (image == nullptr) continue;
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    got.setpixel(x, y, plat::rgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)));
                }
            XDestroyImage(image);
            if (differing(got, want, 0) == 0) break;
        }
        return got;
    }
    static int differing(const plat::bitmap& a, const plat::bitmap& b, int tolerance) {
        if (a.width() != b.width() || a.height() != b.height()) return a.width() * a.height() + 1;
        int off = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const plat::color p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(plat::getr(p) - plat::getr(q)) > tolerance ||
                    std::abs(plat::getg(p) - plat::getg(q)) > tolerance ||
                    std::abs(plat::getb(p) - plat::getb(q)) > tolerance)
                    ++off;
            }
        return off;
    }
    // Each page shown headless, then on the X server: both pictures equal, and equal to its golden.
    void comparepages(const std::vector<std::pair<std::string, std::string>>& pages,
                      const std::function<void(const std::string&)>& show) {
        std::vector<plat::bitmap> headless;
        for (const auto& [name, markup] : pages) {
            show(markup);
            headless.push_back(bufferpart());
            closeform();
        }
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i].first);
            show(pages[i].second);
            const plat::bitmap shown = serverpart();
            EXPECT_EQ(differing(shown, headless[i], 0), 0) << "the X server shows another picture than headless";
            checkgolden(pages[i].first, shown);
            closeform();
        }
    }
    // Compares with the golden picture; on failure writes the actual and a difference picture.
    void checkgolden(const std::string& name, const plat::bitmap& actual) {
        const std::string golden = goldendir + name + ".png";
        const char* update = std::getenv("TOLVEX_UPDATE_GOLDEN");
        if (update != nullptr && std::string(update) == "1") {
            ASSERT_TRUE(writepng(actual, golden)) << golden;
            return;
        }
        plat::bitmap expected;
        ASSERT_TRUE(readpng(golden, expected)) << "no golden picture " << golden;
        ASSERT_EQ(expected.width(), actual.width());
        ASSERT_EQ(expected.height(), actual.height());
        const int off = differing(actual, expected, 24);
        // At most 0.5 % of the pixels may be off by more than 24 in a channel.
        if (off * 200 > actual.width() * actual.height()) {
            plat::bitmap diff(actual.width(), actual.height());
            for (int y = 0; y < diff.height(); ++y)
                for (int x = 0; x < diff.width(); ++x)
                    diff.setpixel(x, y, actual.pixel(x, y) == expected.pixel(x, y) ? 0xFFFFFF : 0x0000FF);
            const std::string base = ::testing::TempDir() + "/" + name;
            writepng(actual, base + "-actual.png");
            writepng(diff, base + "-difference.png");
            ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << base << "-actual.png and " << base
                          << "-difference.png";
        }
    }
};

TEST_F(PageScreenshot, SamplePagesMatchTheirGoldenPicturesAndTheHeadlessOnes) {
    std::string notice;
    openform("");
    viewer->notfoundnotice("http://host/a\"b<c>", notice);
    closeform();
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"styles", readfile(pagesdir + "styles.html")},
        {"links", readfile(pagesdir + "links.html")},
        {"tabs", readfile(pagesdir + "tabs.html")},
        {"notice", notice},
    };
    for (const auto& [name, markup] : pages)
        ASSERT_FALSE(markup.empty()) << name;
    comparepages(pages, [&](const std::string& markup) { openform(markup); });
}

// The pages the help viewer and the status viewer make of their markup.
TEST_F(PageScreenshot, AHelpViewerWithItsTopicIndexAndAStatusPanelMatchTheirGoldens) {
    openform("");
    auto* help = tpageviewerhelp::create(form.get(), "Clock", "", nullptr);
    auto* status = tpageviewerstatus::create(form.get(), "", nullptr);
    std::string helppage = "Dials\r\nPick a dial in the settings.\r\n*Round\r\n*Square\r\n\r\n\r\nChimes\r\n"
                           ".bQuarters\r\nSee http://127.0.0.1/chimes.html";
    std::string statuspage = ".hReady\r\n*Alarm at 7:00\r\n[[i]]C:\\Sounds\\bell.wav[[/i]]";
    status->heading = "*";
    help->makehtml(help, helppage);
    status->makehtml(status, statuspage);
    for (tvirtualcontrol* c : {static_cast<tvirtualcontrol*>(help), static_cast<tvirtualcontrol*>(status)})
        tvirtualcontrol::freecontrol(c);
    closeform();
    comparepages({{"help", helppage}, {"status", statuspage}}, [&](const std::string& markup) { openform(markup); });
}

// A folder listing with hostile names and a properties page, as the viewer writes them.
TEST_F(PageScreenshot, FolderListingAndPropertiesPageMatchTheirGoldenPictures) {
    testsupport::temporaryroot temp;
    temp.put("tree/sub/inner.txt", "1");
    temp.put("tree/<x>/y.txt", "1");
    temp.put("tree/a\"b.txt", "abc");
    temp.put("tree/t&t", "");
    temp.put("tree/plain.txt", std::string(1234, 'p'));
    std::string properties;
    openform("<html><head><title>t</title><meta name=author content=\"<b>me</b>\"></head><body>a few words");
    viewer->hoveritem = -1;
    viewer->propertiespage(properties);
    closeform();
    // The listing is opened as a user opens it, so that its icons load.
    comparepages({{"listing", ""}, {"properties", properties}}, [&](const std::string& markup) {
        openform(markup);
        if (!markup.empty()) return;
        viewer->setpreset(1);
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->navigate("c/tree/");
        for (int i = 0; i < 3; ++i) viewer->tick();
        form->repaintwindow();
    });
}

// A browser viewer with its whole toolbar, showing a page of images loaded on its ticks: the
// built-in icons, one stretched, and a missing one drawn as the missing-image picture.
TEST_F(PageScreenshot, TheFullToolbarViewerShowsTheImagesPage) {
    const std::string markup = readfile(pagesdir + "images.html");
    ASSERT_FALSE(markup.empty());
    openform(markup, true);
    EXPECT_FALSE(viewer->loading);
    EXPECT_EQ(viewer->toolbarsig, "11011111111111");
    EXPECT_TRUE(viewer->toolbar->visible);
    const plat::bitmap headless = bufferpart(viewerrect());
    closeform();
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    openform(markup, true);
    const plat::bitmap shown = serverpart(viewerrect());
    EXPECT_EQ(differing(shown, headless, 0), 0) << "the X server shows another picture than headless";
    checkgolden("toolbar", shown);
}

// The tabbed browser with three pages, the last one a log statistics report in front: the
// index lists the pages with their icons and titles.
TEST_F(PageScreenshot, TheTabbedBrowserWithThreePagesAndALogReport) {
    testsupport::temporaryroot temp;
    temp.put("logs/access.log", readfile(testsdir + "/pageviewer/data/logs/access.log"));
    const auto show = [&] {
        form = std::make_unique<tvirtualform>();
        form->setbounds({50, 40, 50 + 640, 40 + 420});
        form->addcontrol(nullptr, "pages", "", placerow);
        auto* browser = tpageviewers::create(form.get(), "", "");
        ASSERT_NE(browser, nullptr);
        form->show();
        form->arrange();
        const char* pages[] = {"<html><title>Clock faces</title><h2>Faces</h2>Round and square dials.",
                               "<html><title>Chimes</title><h2>Chimes</h2>Quarters and hours."};
        for (const char* markup : pages) {
            ASSERT_TRUE(browser->newpage("", true));
            browser->currentviewer()->showmarkup(markup);
        }
        ASSERT_TRUE(browser->newpage("", true));
        browser->currentviewer()->logstats = true;
        browser->currentviewer()->navigate("C:\\logs\\access.log");
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < browser->pagecount(); ++i)
                browser->viewerat(i)->tick();
            browser->tick();
        }
        EXPECT_EQ(browser->index->itemtext(0), "Clock faces");
        EXPECT_EQ(browser->index->itemtext(2), "access.log");
        form->arrange();
        form->repaintwindow();
    };
    const plat::rect whole{0, 0, 640, 420};
    // The report's background strip is as high as the screen: both back ends get the X screen's size.
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    const int screenwidth = plat::win::screenwidth(), screenheight = plat::win::screenheight();
    session.stop();
    plat::win::headless::setscreensize(screenwidth, screenheight);
    show();
    const plat::bitmap headless = bufferpart(whole);
    closeform();
    ASSERT_TRUE(session.start(why)) << why;
    show();
    const plat::bitmap shown = serverpart(whole);
    EXPECT_EQ(differing(shown, headless, 0), 0) << "the X server shows another picture than headless";
    checkgolden("browser", shown);
}

// Scrolling moves the pixels on the server and puts only the band that came free; the screen then
// shows what a whole repaint at the new position shows, also where another window covered the
// rows the server copied from.
TEST_F(PageScreenshot, AScrollShowsWhatAWholeRepaintShows) {
    std::string markup = "<html><body>";
    for (int n = 0; n < 120; ++n)
        markup += "line " + std::to_string(n) + (n % 3 ? " <b>bold</b>" : " <a href=x.html>link</a>") + "<br>";
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    openform(markup + "</body></html>");
    (void)serverpart();
    const plat::rect r = contentrect(), b = form->bounds();
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered" : "in the open");
        paintround(); // nothing else waits to go on screen
        Window cover = 0;
        if (covered) { // over the lower rows, which a scroll down copies upwards
            XSetWindowAttributes at{};
            at.background_pixel = 0xFF00FF;
            at.override_redirect = True;
            cover = XCreateWindow(session.probe, DefaultRootWindow(session.probe), b.left + r.left + 50,
                                  b.top + r.top + r.height() - 90, 150, 60, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWOverrideRedirect, &at);
            XMapRaised(session.probe, cover);
            XSync(session.probe, False);
        }
        viewer->vscroll->setposition(viewer->vscrollpos() + 3 * viewer->vscroll->linestep);
        EXPECT_TRUE(viewer->shiftedlast);
        EXPECT_LE(form->handle()->damage().bounds().height(), 3 * viewer->vscroll->linestep); // the band alone
        paintround();
        if (cover) {
            XDestroyWindow(session.probe, cover);
            XSync(session.probe, False);
        }
        const plat::bitmap shown = serverpart();
        viewer->backbuffervalid = false;
        form->repaintwindow();
        EXPECT_EQ(differing(shown, bufferpart(), 0), 0);
    }
}

} // namespace
} // namespace tolvex::testing
