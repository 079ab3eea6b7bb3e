/*
 * Checks a dialog that asks for an address and downloads it, first as a bare object and then in
 * modal runs. The tests on the object look at its client, the request text it builds, its address
 * check and its progress label. The runs go through the fixture's download(), which passes a list
 * of steps to the answering helper and leaves address, content, code and status in fixture fields
 * for the checks. Replies come from a scripted server that each test makes for itself, so clock
 * and network move on only while steps such as until() and rounds() pump them. Both fixtures
 * delete the dialog's slot at the end, so no test inherits an earlier dialog.
 */
#include "toolkit/dialogs/urldlg.h"

#include "core/general/numbers.h"
#include "core/general/resulttexts.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "net/client/clientredirect.h"
#include "tests/net/client/scriptserver.h"
#include "tests/net/netfixture.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/text/virtualedit.h"

#include <chrono>
#include <thread>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;

class UrlDialog : public testing::nettest {
protected:
    void SetUp() override {
        nettest::SetUp();
        saved = useragent;
        // The line break is deliberate: the request test expects an agent without the carriage
        // return, so that "X: y" cannot become a header line of its own.
        useragent = "Tolvex/1.0 (\r\nX: y)";
        dlg = geturldlg();
    }
    void TearDown() override {
        delete urldlgslot;
        // The agent is a program-wide value, so the one found at the start has to go back for
        // later tests.
        useragent = saved;
        nettest::TearDown();
    }
    turldlg* dlg = nullptr;
    std::string saved;
};

TEST_F(UrlDialog, TheClientIsSetUpAtCreation) {
    ASSERT_NE(dlg->client, nullptr);
    // Byte counts are fixed-point with fixedone to the byte, so this is a limit of 10,240,000
    // bytes. The int64_t makes the product 64 bits wide before it is formed.
    EXPECT_EQ(dlg->client->sizelimit, int64_t{10240000} * fixedone);
    EXPECT_TRUE(dlg->client->callerbuilder != nullptr);
    // The code stands at 904 before any run, the same value that a cancelled run reports further
    // down.
    EXPECT_EQ(dlg->resultcode, 904);
    EXPECT_EQ(dlg->progresscaption, "Progress");
    EXPECT_TRUE(dlg->canopen());
}

TEST_F(UrlDialog, TheRequestIsTheStandardOneOrTheTemplate) {
    const std::string agent = tclientbasic::useragent(); // header-safe
    EXPECT_EQ(agent.find('\r'), std::string::npos);
    struct requestcase {
        const char* what;
        std::string templ, expected;
    };
    // An empty template gives the whole standard request, while a filled one is kept and only
    // completed. The second case has a host but no agent, so the agent line is appended; the third
    // has a blank host, which becomes "h" in its place, and its own agent stays.
    const requestcase cases[] = {
        {"standard", "",
         "GET /x HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " + agent + "\r\nHost: h\r\n\r\n"},
        {"own host kept", "GET /y HTTP/1.0\r\nHost: mine\r\n\r\n",
         "GET /y HTTP/1.0\r\nHost: mine\r\nUser-Agent: " + agent + "\r\n\r\n"},
        {"blank host filled", "GET /y HTTP/1.0\r\nHost: \r\nUser-Agent: me\r\n\r\n",
         "GET /y HTTP/1.0\r\nHost: h\r\nUser-Agent: me\r\n\r\n"},
    };
    for (const requestcase& c : cases) {
        SCOPED_TRACE(c.what);
        dlg->requesttemplate = c.templ;
        std::string request;
        // The path "/x" appears only in the standard request, since both templates bring their own
        // "/y".
        dlg->buildrequest(nullptr, "/x", request, "h");
        EXPECT_EQ(request, c.expected);
    }
    dlg->requesttemplate.clear();
}

TEST_F(UrlDialog, ControlBytesMarkAnAddressUnsafe) {
    const std::pair<std::string, bool> cases[] = {
        {"http://h/a", false},        {"http://h/a b~", false}, {"http://h/\xE9", false},
        {"http://h/a\r\nX: y", true}, {"http://h/a\n", true},   {std::string("http://h/\0", 10), true},
        {"http://h/\t", true},        {"http://h/\x7F", true},  {"", false},
    };
    for (const auto& [address, unsafe] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(turldlg::hascontrolbytes(address), unsafe);
    }
}

TEST_F(UrlDialog, TheProgressLabelCountsOnceABytesArrived) {
    EXPECT_EQ(turldlg::progresstext("Progress", 0), "Progress");
    // One unit less than fixedone is still not a whole byte, so the label stays without a count;
    // exactly fixedone gives "1 b".
    EXPECT_EQ(turldlg::progresstext("Progress", fixedone - 1), "Progress");
    EXPECT_EQ(turldlg::progresstext("Progress", fixedone), "Progress - 1 b");
    EXPECT_EQ(turldlg::progresstext("Progress", 1234567 * fixedone), "Progress - 1,234,567 b");
}

// The dialog's runs on the headless back end, fetching from a scripted server on 127.0.0.1.
class UrlDialogRun : public frameworktest, public testing::dialogenvironment {
protected:
    void SetUp() override {
        setup();
        // The servers are reached by their loopback address. The resolver answers 0 for every
        // name, so no result depends on the name service of the machine.
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        // The lookup and network objects are put in their slots before the dialog is made, and
        // TearDown deletes the dialog before them.
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
        dlg = geturldlg();
    }
    void TearDown() override {
        delete urldlgslot;
        delete networkslot;
        delete lookupsslot;
        delete toolsslot;
        // Ten rounds of messages with a pause between them let work that is still pending come
        // through before the resolver and the environment go away.
        for (int i = 0; i < 10; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plat::net::setresolver(nullptr);
        teardown();
    }
    // A step that lets the clock and the network move on until the condition holds (a failure
    // after 5 s of real time).
    testing::dialogstep until(std::function<bool()> done) {
        // The condition is copied into the step, but variables it captured by reference must live
        // until the run is over.
        return [this, done](tvirtualdlg&) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done()) {
                if (std::chrono::steady_clock::now() > end) {
                    ADD_FAILURE() << "the condition never held";
                    return;
                }
                // Two clocks are at work: advance() moves the test's clock, while the deadline and
                // the sleep use real time, which the sockets need to deliver.
                advance(5);
                plat::app::processmessages();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
    }
    // A step of some rounds of the clock and the network.
    testing::dialogstep rounds(int count) {
        // For cases where nothing should happen and there is no condition to wait for. rounds(50)
        // moves the test's clock by 250 and takes at least 10 ms of real time.
        return [this, count](tvirtualdlg&) {
            for (int i = 0; i < count; ++i) {
                advance(5);
                plat::app::processmessages();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
    }
    // Until the fetch of the run has ended.
    testing::dialogstep fetched() {
        // The end of a fetch closes the run by itself, so a list that ends with this step needs no
        // button press after it.
        return until([this] { return dlg->ended != 0; });
    }
    bool download(const std::string& start, int waitflag, std::vector<testing::dialogstep> steps) {
        address = start;
        return testing::answering(std::move(steps),
                                  [&] { return dlg->download(address, content, waitflag, code, status); });
    }
    // Each header in lines must bring its own line end, because the one added here forms the blank
    // line before the body. Without headers the result is "HTTP/1.0 404 Not Found", two line ends
    // and then "gone".
    static std::string reply(const std::string& status, const std::string& lines, const std::string& body) {
        return "HTTP/1.0 " + status + "\r\n" + lines + "\r\n" + body;
    }

    turldlg* dlg = nullptr;
    // The content starts as "old" so that a run which must empty it differs from one that leaves
    // it alone.
    std::string address, content = "old", status;
    int code = 0;
};

TEST_F(UrlDialogRun, AnEmptyAddressOpensOnHttpAndCancelAnswersFalse) {
    std::string edit, caption;
    int width = 0, height = 0;
    // Both flags start as the opposite of what is expected, so the test also fails if the look
    // step never runs.
    bool animating = true, enterendsrun = true;
    const bool answer = download("", 1,
                                 {testing::look([&](tvirtualdlg& d) {
                                      edit = dlg->addressedit->gettext();
                                      caption = d.caption();
                                      width = d.width();
                                      height = d.height();
                                      animating = d.header->head->icon->animating();
                                      enterendsrun = d.enteraccepts != 0;
                                  }),
                                  testing::press(2)});
    EXPECT_FALSE(answer);
    EXPECT_EQ(edit, "http://");
    EXPECT_EQ(caption, "Open Url");
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 410);
    EXPECT_FALSE(animating); // until a fetch starts
    EXPECT_FALSE(enterendsrun);
    EXPECT_EQ(address, "http://");
    EXPECT_EQ(content, "");
    EXPECT_EQ(code, 904);
    EXPECT_EQ(status, downloadstatusline(904, true));
    EXPECT_TRUE(dlg->canopen());
    // The window belongs to the run and is gone after it, while the object stays ready for the
    // next run.
    EXPECT_EQ(dlg->dialog, nullptr);
}

TEST_F(UrlDialogRun, TheEndOfAFetchClosesTheDialogWithItsCode) {
    struct endcase {
        const char* what;
        std::string reply;
        bool answer;
        int code;
        std::string content;
    };
    // A 404 still hands over its body; only the answer turns false.
    const endcase cases[] = {
        {"found", reply("200 OK", "Content-Length: 5\r\n", "hello"), true, 200, "hello"},
        {"not found", reply("404 Not Found", "", "gone"), false, 404, "gone"},
    };
    for (const endcase& c : cases) {
        SCOPED_TRACE(c.what);
        // With a server for each case, the request count below belongs to that case alone.
        scriptserver server([&](const std::string&) { return scriptreply{c.reply}; });
        // With the wait flag 0 the fetch starts on the edit's text without a click.
        const bool answer = download(server.base() + "/a?b=1", 0, {fetched()});
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(status, downloadstatusline(c.code, true));
        EXPECT_EQ(address, server.base() + "/a?b=1");
        // This must stop the test on failure, since the next line reads the first request.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(scriptserver::targetof(server.requests()[0]), "/a?b=1");
        EXPECT_TRUE(dlg->client->isidle());
    }
    EXPECT_EQ(downloadstatusline(404, true), "404 - Not Found");
}

TEST_F(UrlDialogRun, OpenStartsTheFetchAndCancelStopsIt) {
    scriptserver server([](const std::string&) {
        // The reply promises 1000 bytes, sends 500 and stays open, which holds the fetch at 500 /
        // 1000 = 50 percent for as long as the test looks.
        return scriptreply{reply("200 OK", "Content-Length: 1000\r\n", std::string(500, 'x')), false};
    });
    bool openenabled = true, editenabled = true, barbefore = true, barduring = false, animating = false, busy = false;
    float percent = -1;
    std::string label;
    const bool answer =
        download(server.base() + "/big", 1,
                 {testing::look([&](tvirtualdlg&) { barbefore = dlg->progressbar->isenabled(); }),
                  testing::look([&](tvirtualdlg&) { testing::clickon(dlg->openbutton); }),
                  until([&] { return dlg->progressbar->percent > 0; }), testing::look([&](tvirtualdlg& d) {
                      openenabled = dlg->openbutton->isenabled();
                      editenabled = dlg->addressedit->isenabled();
                      barduring = dlg->progressbar->isenabled();
                      animating = d.header->head->icon->animating();
                      percent = dlg->progressbar->percent;
                      label = dlg->progresslabel->caption();
                      busy = dlg->client->isbusy();
                  }),
                  testing::press(2)});
    EXPECT_FALSE(barbefore);
    EXPECT_TRUE(barduring);
    EXPECT_FALSE(openenabled);
    EXPECT_FALSE(editenabled);
    EXPECT_TRUE(animating);
    EXPECT_TRUE(busy);
    EXPECT_FLOAT_EQ(percent, 50);
    EXPECT_EQ(label, "Progress - 500 b");
    EXPECT_FALSE(answer);
    // The 500 bytes that did arrive are not handed over after a cancel.
    EXPECT_EQ(content, "");
    EXPECT_EQ(code, 904);
    EXPECT_TRUE(dlg->client->isidle()); // the fetch was cancelled
}

TEST_F(UrlDialogRun, WithoutALengthTheBarStaysAtZeroWhileTheLabelCounts) {
    scriptserver server([](const std::string&) {
        // No length is announced and the connection stays open, so the dialog can count bytes but
        // has no total to work out a percentage from.
        return scriptreply{reply("200 OK", "", std::string(300, 'y')), false};
    });
    float percent = -1;
    std::string label;
    const bool answer = download(server.base() + "/", 0,
                                 {until([&] { return dlg->client->receivedlength() >= 300 * fixedone; }),
                                  testing::look([&](tvirtualdlg&) {
                                      percent = dlg->progressbar->percent;
                                      label = dlg->progresslabel->caption();
                                      // The bar and the label are read before this, because the
                                      // last two bytes let the reply end, and that closes the run.
                                      // The body is then 302 bytes long.
                                      server.sendmore("zz", true);
                                  }),
                                  fetched()});
    EXPECT_FLOAT_EQ(percent, 0);
    EXPECT_EQ(label, "Progress - 300 b");
    EXPECT_TRUE(answer);
    EXPECT_EQ(content, std::string(300, 'y') + "zz");
}

TEST_F(UrlDialogRun, OnlyOneRunAtATime) {
    bool second = true;
    int secondcode = 0;
    std::string secondstatus;
    // The wait flag 1 holds the fetch back until a click, so nothing has to listen on port 1.
    download("http://127.0.0.1:1/", 1,
             {testing::look([&](tvirtualdlg&) {
                  std::string a = "x", c;
                  // The inner call comes from within the outer run and has to return at once with
                  // false and 904, or the outer steps would never reach their press.
                  second = dlg->download(a, c, 1, secondcode, secondstatus);
              }),
              testing::press(2)});
    EXPECT_FALSE(second);
    EXPECT_EQ(secondcode, 904);
    EXPECT_EQ(secondstatus, downloadstatusline(904, true));
}

TEST_F(UrlDialogRun, AnAddressWithControlBytesStartsNoFetch) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", "x")}; });
    const std::string good = server.base() + "/ok";
    std::string label;
    bool editenabled = false, fetching = true;
    // Runs first in every case, to see the dialog right after the refusal and before anything is
    // corrected.
    auto refused = testing::look([&](tvirtualdlg&) {
        label = dlg->progresslabel->caption();
        editenabled = dlg->addressedit->isenabled();
        fetching = dlg->fetching != 0;
    });
    auto corrected = testing::look([&](tvirtualdlg&) {
        dlg->addressedit->settext(good);
        testing::clickon(dlg->openbutton);
    });
    auto correctedwithenter = testing::look([&](tvirtualdlg& d) {
        dlg->addressedit->settext(good);
        d.handle()->activate(); // as the window manager would on showing it
        plat::win::headless::injectkeystroke(XK_Return);
    });
    // Enter on the unchanged address has to be refused again, which leaves the run open for the
    // cancel that follows.
    auto enter = testing::look([](tvirtualdlg& d) {
        d.handle()->activate();
        plat::win::headless::injectkeystroke(XK_Return);
    });
    struct refusalcase {
        const char* what;
        std::string address;
        std::vector<testing::dialogstep> then;
        bool answer;
        int code;
    };
    // Cancelling after a refusal keeps 912 instead of the 904 of a plain cancel. The rounds before
    // the press give a wrongly sent request time to reach the server, and the length of 4 keeps
    // the NUL within "/a" and "b".
    const refusalcase cases[] = {
        {"cancelled", server.base() + "/a\r\nX: y", {rounds(50), testing::press(2)}, false, 912},
        {"nul byte", server.base() + std::string("/a\0b", 4), {rounds(50), testing::press(2)}, false, 912},
        {"delete", server.base() + "/a\x7F", {enter, rounds(50), testing::press(2)}, false, 912},
        {"corrected", server.base() + "/a\nb", {corrected, fetched()}, true, 200},
        {"corrected with enter", server.base() + "/a\tb", {correctedwithenter, fetched()}, true, 200},
    };
    for (const refusalcase& c : cases) {
        SCOPED_TRACE(c.what);
        label.clear();
        std::vector<testing::dialogstep> steps{refused};
        steps.insert(steps.end(), c.then.begin(), c.then.end());
        // The wait flag is 0, so the fetch would start by itself if the address were accepted.
        const bool answer = download(c.address, 0, steps);
        EXPECT_EQ(label, "912 - Invalid Url");
        EXPECT_TRUE(editenabled); // open for a correction
        EXPECT_FALSE(fetching);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(status, downloadstatusline(c.code, true));
    }
    // One server serves all five cases, and only the two corrected ones may reach it.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(downloadstatusline(912, true), "912 - Invalid Url");
}

TEST_F(UrlDialogRun, AFetchFailingAtOnceEndsTheRunWithoutShowingIt) {
    // Another scheme fails before any connection: the done notice comes before the modal run.
    std::string a = "ftp://127.0.0.1/x";
    // Called without any steps: if the dialog did open a modal run, nothing here would end it.
    const bool answer = dlg->download(a, content, 0, code, status);
    EXPECT_FALSE(answer);
    EXPECT_EQ(code, 912);
    EXPECT_EQ(content, "");
    EXPECT_TRUE(dlg->canopen());
}

TEST_F(UrlDialogRun, TheContentServiceDownloadsThroughTheDialog) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", "page")}; });
    std::string a = server.base() + "/p", page, error;
    int result = 0;
    const bool answer =
        testing::answering({fetched()}, [&] { return getmisc()->downloadurl(a, page, 0, result, error); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(page, "page");
    EXPECT_EQ(result, 200);
    // The text is filled in on success too, with the status line for 200.
    EXPECT_EQ(error, downloadstatusline(200, true));
}

} // namespace
} // namespace tolvex
