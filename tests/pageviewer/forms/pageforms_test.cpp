/*
 * Loads pages with forms from a small local server, works their controls, and checks both the
 * request the viewer builds and the one the server receives. A press or Enter only records the
 * control in pendingsubmit; submitform, called by a test or by the viewer's timer, then turns the
 * fields into requestaddress or requestpost and sets loadrequested, and a later tick does the
 * load. Refused forms leave loadrequested unset and are judged by the recorded effects. Tests must
 * load a page before taking its controls, and take them again after a reload.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/general/randomsource.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "tests/pageviewer/commands/commandfixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/text/virtualedit.h"
#include "tools/controls/virtualfile.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;
using testing::ok;

class PageForms : public testing::commandtest {
protected:
    std::string page;
    // The handler reads page when the request arrives, so the markup has to be set before the load
    // starts, as loadform does. The server is declared after page and so is destroyed before it,
    // which keeps the handler from using a dead string.
    scriptserver server{[this](const std::string& request) {
        if (scriptserver::targetof(request) == "/form.html") return scriptreply{ok(page)};
        return scriptreply{ok("<html><body>sent</body></html>")};
    }};
    void TearDown() override {
        // The random source and the user agent outlive the fixture. A source set by a test
        // captures that test's locals, which are gone by now, so it is dropped before the base
        // class tears down.
        setrandomsource(nullptr);
        useragent.clear();
        commandtest::TearDown();
    }
    bool loadform(const std::string& markup) {
        page = markup;
        return load(server.base() + "/form.html");
    }
    // The form controls in item order.
    std::vector<tvirtualcontrol*> controls() const {
        // Sorting the pairs by item number turns the map into page order, so c[n] can be matched
        // with the markup. Hidden fields have no control and take no index: a form with one hidden
        // and four other inputs gives four controls.
        std::vector<std::pair<int, tvirtualcontrol*>> sorted(viewer->items.itemcontrol.begin(),
                                                             viewer->items.itemcontrol.end());
        std::sort(sorted.begin(), sorted.end());
        std::vector<tvirtualcontrol*> out;
        for (auto& [item, control] : sorted) out.push_back(control);
        return out;
    }
    // Presses the control and lets the next tick submit; answers the request text (POST) or the
    // address opened (GET), empty when nothing was opened.
    std::string submit(tvirtualcontrol* control) {
        // Cleared first so that a form that sends nothing is not mistaken for the previous one
        // that did.
        viewer->loadrequested = false;
        viewer->requestaddress.clear();
        viewer->notesubmit(control);
        EXPECT_EQ(viewer->pendingsubmit, control);
        advance(1); // below the timer's step: nothing runs yet
        // Called directly instead of waiting for the timer: the request is now built but not yet
        // loaded, so its text can be compared before sent() lets the load run.
        viewer->submitform();
        EXPECT_EQ(viewer->pendingsubmit, nullptr);
        if (!viewer->loadrequested) return "";
        return viewer->requestpost.empty() ? viewer->requestaddress : viewer->requestpost;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    // The last request the server saw, up to its empty line.
    bool sent(std::string& request) {
        // The count is taken on entry, so call this before time runs on after a submit; a request
        // that had already arrived would not be counted as new and the wait would fail. Waiting
        // for loading to end as well lets the caller look at the history.
        const size_t before = server.requests().size();
        if (!rununtil([&] { return server.requests().size() > before && !viewer->loading; })) return false;
        request = server.requests().back();
        return true;
    }
};

TEST_F(PageForms, AUrlEncodedPostIsSentAsTheDesignedRequestText) {
    // The line break in the agent tests that it cannot start a header line of its own: the
    // expected header stops at "Agent" and has no X line.
    useragent = "Agent\r\nX: 1";
    ASSERT_TRUE(loadform("<html><body><form method=post action=\"/post.cgi?q=1\">"
                         "<input type=hidden name=\"a b\" value=\"x y/z\">"
                         "<input name=t value=\"v&amp;1\"><input type=checkbox name=c value=1>"
                         "<input type=checkbox name=d value=2 checked><input type=submit value=Go>"
                         "</form></body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[3]->caption(), "Go");
    // Spaces become +, the slash %2F, and the &amp; of the markup is a plain & by now and becomes
    // %26. The unticked box c is still sent, with an empty value. That makes 26 bytes for
    // Content-Length.
    const std::string body = "a+b=x+y%2Fz&t=v%261&c=&d=2"; // the button has no name
    const std::string header = "POST /post.cgi HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
                               "User-Agent: Agent\r\nHost: " + host() + "\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(submit(c[3]), header + body);
    std::string request;
    ASSERT_TRUE(sent(request));
    EXPECT_EQ(request, header);
    // The request line leaves out the action's query, but the history keeps the address with ?q=1.
    EXPECT_EQ(viewer->history.back(), "http://" + host() + "/post.cgi?q=1");
}

TEST_F(PageForms, AMultipartPostCarriesTheFileAndASeededBoundary) {
    // A fixed sequence in place of the generator, replayed below for the expected boundary.
    const auto sequence = [](int& n, int range) {
        // Counts up before computing, so the first draws give 7, 14, 22 and 29 before the
        // remainder is taken.
        ++n;
        return (n * 7 + n / 3) % range;
    };
    int n = 0;
    setrandomsource([&](int range) { return sequence(n, range); });
    const std::string file = tempfolder() + "upload.bin";
    // The length is given because the data starts with a zero byte, at which a plain literal would
    // end. The bytes must reach the body unchanged, quotes included.
    std::string data = std::string("\x00\x01\"bin\"", 7), error;
    ASSERT_TRUE(getio()->savefile(file, data, error));
    ASSERT_TRUE(loadform("<html><body><form method=POST enctype=Multipart/Form-Data action=/up>"
                         "<input name='say \"hi\"' value=hello><input type=file name=f>"
                         "<input type=submit name=go value=Send></form></body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 3u);
    dynamic_cast<tvirtualfile&>(*c[1]).setfile(file); // the file the chooser picked
    // Starts the sequence again just before the submit, so numbers drawn while the page was
    // loading do not shift the boundary away from the replay.
    n = 0;
    std::string boundary = std::string(27, '-');
    int replay = 0;
    // Two draws make one character: the first picks digit or letter, the second which one. Draws 7
    // and 14 give 'o' (7 is odd, 14 counts from a), 22 and 29 give '9', so the boundary runs on
    // from its dashes with "o9".
    for (int k = 0; k < 50; ++k)
        boundary += sequence(replay, 2) == 0 ? char('0' + sequence(replay, 10)) : char('a' + sequence(replay, 26));
    EXPECT_NE(boundary.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(boundary.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // The quotes inside the field name are dropped, since they would end the quoted name in the
    // part's header. Only the file part has a content type, and the last boundary is closed by two
    // more dashes.
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"say hi\"\r\n\r\nhello\r\n--" +
                             boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + file +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"go\"\r\n\r\nSend\r\n--" + boundary + "--\r\n";
    const std::string request = submit(c[2]);
    EXPECT_EQ(request, "POST /up HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: \r\nHost: " +
                           host() + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n\r\n" + body);
}

TEST_F(PageForms, GetReplacesTheActionsQueryAndOnlyTheFormPressedIsSent) {
    ASSERT_TRUE(loadform("<html><body><form action=\"/find?old=1#top\"><input name=q value=\"a b\">"
                         "<input type=submit name=s1 value=One></form>"
                         "<form action=/second><input name=r value=2><input type=hidden name=NoHistory value=1>"
                         "<input type=submit></form></body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 4u);
    const size_t history = viewer->history.size();
    // The old query and the #top fragment are both gone, and r from the second form is not sent.
    // The built address has no scheme.
    EXPECT_EQ(submit(c[1]), host() + "/find?q=a+b&s1=One");
    std::string request;
    ASSERT_TRUE(sent(request));
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /find?q=a+b&s1=One HTTP/1.0");
    EXPECT_EQ(viewer->history.size(), history + 1);
    // The second form, whose "nohistory" field keeps the result out of the history.
    ASSERT_TRUE(loadform(page));
    // The reload made new controls, so the list is taken afresh. The hidden field has no control,
    // which puts the second form's button at index 3.
    const auto d = controls();
    EXPECT_EQ(submit(d[3]), host() + "/second?r=2&NoHistory=1");
    ASSERT_TRUE(sent(request));
    EXPECT_EQ(viewer->history.size(), history + 2); // the form page again, not the result
}

TEST_F(PageForms, EnterInAFieldSubmitsItsFormAndTheFirstEventWins) {
    ASSERT_TRUE(loadform("<html><body><input name=out><form action=/in><input name=q value=x></form>"
                         "</body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 2u);
    auto* outside = dynamic_cast<tvirtualedit*>(c[0]);
    auto* inside = dynamic_cast<tvirtualedit*>(c[1]);
    ASSERT_NE(inside, nullptr);
    // Calls the handler as the edit does on Enter, and leaves the submit to the timer this time,
    // so pendingsubmit can be watched between the two events.
    outside->onenter(outside);
    EXPECT_EQ(viewer->pendingsubmit, outside);
    inside->onenter(inside); // the first event wins
    EXPECT_EQ(viewer->pendingsubmit, outside);
    advance(100);
    EXPECT_EQ(viewer->pendingsubmit, nullptr);
    EXPECT_FALSE(viewer->loadrequested); // a field outside any form sends nothing
    inside->onenter(inside);
    // A modal section holds the submission back.
    viewer->setmodal(true);
    // Long enough for the timer to have submitted, as it did above; the control stays pending and
    // goes out once the modal state ends.
    advance(100);
    EXPECT_EQ(viewer->pendingsubmit, inside);
    viewer->setmodal(false);
    std::string request;
    ASSERT_TRUE(sent(request));
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /in?q=x HTTP/1.0");
}

TEST_F(PageForms, BadFormsSendNothingAndSayWhy) {
    ASSERT_TRUE(loadform("<html><body><form method=post action=/a><input value=x><input type=submit></form>"
                         "<form method=get enctype=multipart/form-data action=/b><input name=n>"
                         "<input type=submit name=s></form>"
                         "<form method=post action=/c><input name=n><input type=submit></form>"
                         "<form enctype=text/plain action=/d><input type=file name=f><input type=submit></form>"
                         "</body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 8u);
    // The effects are read after both presses and hold just the error of the second, so a form
    // without named fields is dropped without a message.
    EXPECT_EQ(submit(c[1]), ""); // fields without names
    EXPECT_EQ(submit(c[3]), "");
    EXPECT_EQ(effects(), "error Binary upload not supported by form method GET; ");
    cleareffects();
    // An action that would add header lines to the request.
    c[5]->ownertext2 = "127.0.0.1/c\r\nX: y";
    EXPECT_EQ(submit(c[5]), "");
    EXPECT_EQ(effects(), "error Invalid Url; ");
    cleareffects();
    // Another encoding asks; yes sends file names, cancel nothing.
    dynamic_cast<tvirtualfile&>(*c[6]).setfile("C:\\some\\file.txt");
    EXPECT_EQ(submit(c[7]), host() + "/d?f=C%3A%5Csome%5Cfile.txt");
    EXPECT_EQ(effects(), "ask Form encoding scheme \"text/plain\" not supported. Send form with basic "
                         "encoding instead?; load " + host() + "/d?f=C%3A%5Csome%5Cfile.txt; ");
    hook.answer = false;
    EXPECT_EQ(submit(c[7]), "");
}

TEST_F(PageForms, FormValuesListNamedFieldsInItemOrder) {
    ASSERT_TRUE(loadform("<html><body><input type=hidden name=mode value=\"2\"><form>"
                         "<input name=who value=\"line\"><input type=checkbox name=tick value=yes checked>"
                         "<input type=checkbox name=off value=no><input type=submit name=go value=OK>"
                         "<input type=radio name=r></form></body></html>"));
    // Unlike a submit, this takes named fields inside and outside the form alike, and also
    // buttons, unticked boxes and the unsupported radio. Values come from the controls at the time
    // of the call, so the edits below show up in the second text.
    EXPECT_EQ(viewer->formvalues(), "mode: 2\r\nwho: line\r\ntick: yes\r\noff: \r\ngo: OK\r\nr: \r\n");
    const auto c = controls();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[4]->caption(), "Form element \"radio\" not supported");
    dynamic_cast<tvirtualtick*>(c[1])->setchecked(false);
    dynamic_cast<tvirtualedit*>(c[0])->settext("changed");
    EXPECT_EQ(viewer->formvalues(), "mode: 2\r\nwho: changed\r\ntick: \r\noff: \r\ngo: OK\r\nr: \r\n");
}

TEST_F(PageForms, TheFirstClickOnATickBoxTicksIt) {
    showinwindow();
    viewer->setbounds(0, 0, 300, 200);
    std::string lines;
    // Forty lines are far more than the 200 high view can hold, which keeps the second box out of
    // sight until the page is scrolled.
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "<br>";
    ASSERT_TRUE(loadform("<html><body><form><input type=checkbox name=first value=1><br>" + lines +
                         "<input type=checkbox name=late value=2></form></body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 2u);
    // Where the page puts a box on the screen, from its own bounds in the page's content.
    const auto click = [&](tvirtualcontrol* box) {
        using namespace plat::win::headless;
        const tvirtualcontrol* content = box->parent;
        const plat::rect b = box->form->bounds();
        // Adds up the offsets from the window to the page content and on to the box, then half the
        // box's size, so the click lands in its middle.
        const int x = b.left + content->formrect.left + content->border + box->left + box->width / 2;
        const int y = b.top + content->formrect.top + content->border + box->top + box->height / 2;
        injectmouse(mouseaction::down, plat::win::mousebutton::left, x, y);
        injectmouse(mouseaction::up, plat::win::mousebutton::left, x, y);
        plat::app::processmessages();
    };
    auto* first = dynamic_cast<tvirtualtick*>(c[0]);
    auto* late = dynamic_cast<tvirtualtick*>(c[1]);
    ASSERT_TRUE(first != nullptr && late != nullptr);
    ASSERT_TRUE(first->visible);
    click(first);
    EXPECT_TRUE(first->checked()) << "a box shown since the page loaded";
    // Scrolled into view, the lower box takes its first click too.
    ASSERT_FALSE(late->visible);
    // The scroll bar needs the position of the box's item, so the item number is looked up from
    // the control. Stopping 100 short of it leaves the box about halfway down the view.
    int lateitem = -1;
    for (const auto& [item, control] : viewer->items.itemcontrol)
        if (control == late) lateitem = item;
    ASSERT_GE(lateitem, 0);
    viewer->vscroll->setposition(viewer->items.itemy[size_t(lateitem)] - 100);
    plat::app::processmessages();
    ASSERT_TRUE(late->visible);
    click(late);
    EXPECT_TRUE(late->checked()) << "a box scrolled into view";
}

TEST_F(PageForms, AFormAimedAtACommandRunsItOnlyFromTheProgramsPages) {
    const std::string form = "<html><body><form action=\"http://*/uc.setvol\"><input type=hidden name=x value=1>"
                             "<input type=submit></form></body></html>";
    for (bool outside : {true, false}) {
        SCOPED_TRACE(outside ? "outside" : "internal");
        if (outside) {
            ASSERT_TRUE(loadform(form));
        } else {
            // The page is loaded later than the call, so the wait is for a higher count as well as
            // for loading to end; loading alone could still be false from before.
            const int before = viewer->loadcount;
            viewer->showmarkup(form);
            ASSERT_TRUE(rununtil([&] { return viewer->loadcount > before && !viewer->loading; }));
        }
        const size_t history = viewer->history.size();
        cleareffects();
        ASSERT_EQ(controls().size(), 1u);
        const std::string opened = submit(controls()[0]);
        advance(100);
        // The outside page gets no command, no error message and no history entry. The same markup
        // shown by the program runs the command with the form's query and adds one entry.
        EXPECT_EQ(effects(), outside ? "" : "volume; ");
        EXPECT_EQ(opened, outside ? "" : "*/uc.setvol?x=1");
        EXPECT_EQ(viewer->history.size(), history + (outside ? 0 : 1));
    }
}

TEST_F(PageForms, FileFieldsShareTheLastChosenFileAndNeverTakeThePagesValue) {
    // The last file is shared by all file fields and outlives a test, so it is cleared to start
    // from a known state.
    tvirtualfile::lastfile.clear();
    ASSERT_TRUE(loadform("<html><body><form method=post action=/up><input type=file name=a value='C:\\secret.txt'>"
                         "<input type=file name=b><input type=submit></form></body></html>"));
    const auto c = controls();
    ASSERT_EQ(c.size(), 3u);
    // The page's value is shown but no file is chosen: nothing is sent.
    EXPECT_EQ(c[0]->caption(), "C:\\secret.txt");
    EXPECT_EQ(c[1]->caption(), captiontext("browse..."));
    EXPECT_EQ(viewer->fieldvalueex(0, 1), "");
    std::string start;
    // The callback stores the path it is offered before replacing it, so after two clicks start
    // holds what the second field was given. It captures a local and is removed right after the
    // clicks.
    setfiledialoganswer([&](bool, const std::string&, std::string& path) {
        start = path;
        path = "C:\\docs\\a.txt";
        return true;
    });
    c[0]->click();
    c[1]->click();
    setfiledialoganswer(nullptr);
    EXPECT_EQ(start, "C:\\docs\\a.txt"); // the second opened where the first ended
    EXPECT_EQ(viewer->fieldvalueex(0, 1), "C:\\docs\\a.txt");
}

} // namespace
} // namespace tolvex
