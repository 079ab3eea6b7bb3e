// The text viewer in one process on the headless back end inside a temporary root: opening
// files and addresses, undo and redo, the text operations, word count through its note, the
// paste link following the clipboard, and drops of files and shortcut files.
#include "tools/textviewer/viewertext.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

class ViewerText : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tviewertext* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        auto* pages = dynamic_cast<tvirtualpages*>(form->addcontrol(nullptr, "pages", "", 3));
        page = tvirtualcontrol::create<tviewertext>(form.get());
        ASSERT_NE(page, nullptr);
        int slot = -1;
        pages->addpage("Text", "", slot, page, tvirtualpages::kindpage, "");
    }
    void TearDown() override {
        form.reset();
        plat::win::headless::setclipboardraw("", "");
        pagetest::TearDown();
    }
    // A file below the root; its name as the program writes it.
    std::string file(const std::string& name, const std::string& content) {
        root.put(name, content);
        return "C:\\" + name;
    }
};

TEST_F(ViewerText, AFileShowsItsBytesAndUndoSwapsWithTheTextBefore) {
    const std::string bytes = "first line\r\nsecond\tline\r\n";
    page->openfile(file("a.txt", bytes));
    EXPECT_EQ(page->documenttext(), bytes);
    EXPECT_EQ(page->viewer->modaldepth, 0);
    // Right after opening, undo shows the empty text and a second undo the document again.
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), "");
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), bytes);
    // A change and its undo.
    page->menucommand(tviewertext::taguppercase);
    EXPECT_EQ(page->documenttext(), "FIRST LINE\r\nSECOND\tLINE\r\n");
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), bytes);
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), "FIRST LINE\r\nSECOND\tLINE\r\n");
}

TEST_F(ViewerText, TheTextOperationsChangeTheDocument) {
    const struct {
        int32_t tag;
        const char* before;
        const char* after;
    } rows[] = {
        {tviewertext::tagjoin, "a\r\nb\r\n\r\nc", "a b\r\n\r\nc"},
        {tviewertext::tagstriptags, "<p>one <b>two</b></p><script>x()</script>", "one two"},
        {tviewertext::taglowercase, "MiXeD Ä", "mixed Ä"},
        {tviewertext::tagtitlecase, "jane doe", "Jane Doe"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        page->changetext(r.before);
        page->menucommand(r.tag);
        EXPECT_EQ(page->documenttext(), r.after);
        page->menucommand(tviewertext::tagundo);
        EXPECT_EQ(page->documenttext(), r.before);
    }
}

TEST_F(ViewerText, JoiningMakesParagraphsWithOneEmptyLineBetween) {
    const struct {
        const char* text;
        const char* joined;
    } rows[] = {
        {"a\r\nb\r\n\r\nc", "a b\r\n\r\nc"},     // the Part's case
        {"\r\n  \r\na\r\nb", "a b"},             // leading blank lines vanish
        {"a\r\n\r\n\r\n   \r\nb", "a\r\n\r\nb"}, // a run of blank lines is one break
        {"one line", "one line"},                // nothing to join
        {"", ""},                                // empty
        {"a\r\n b\r\nc", "a  b c"},              // every line joins, even an indented one
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(tviewertext::joinedlines(r.text), r.joined);
    }
}

TEST_F(ViewerText, WordCountShowsTheCountInANote) {
    using namespace tolvex::testing;
    std::string many;
    for (int i = 0; i < 1234; ++i)
        many += "w ";
    const struct {
        std::string text, note;
    } rows[] = {{"one", "1 word"}, {"", "0 words"}, {"  two\r\nwords  ", "2 words"}, {many, "1,234 words"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        page->changetext(r.text);
        std::string shown;
        answering({look([&](tvirtualdlg& d) { shown = messagetext(d); }), press(1)},
                  [&] { return (page->menucommand(tviewertext::tagwordcount), true); });
        EXPECT_EQ(shown, r.note);
    }
}

TEST_F(ViewerText, ThePasteLinkIsEnabledExactlyWhileTheClipboardHoldsText) {
    showandarrange();
    ASSERT_TRUE(page->isshowing());
    const struct {
        const char* format;
        std::string data;
        bool enabled;
    } rows[] = {{"text", "words", true}, {"", "", false}, {"image/bmp", "BM....", false}, {"text", "x", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        plat::win::headless::setclipboardraw(r.format, r.data);
        page->tick();
        EXPECT_EQ(page->pastelink->isenabled(), r.enabled);
    }
    // Paste takes the clipboard's text as the document, undo brings the old one back.
    page->changetext("old");
    page->onbutton(page->pastelink);
    EXPECT_EQ(page->documenttext(), "x");
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), "old");
    // Hidden, the tick leaves the link as it is.
    page->setvisible(false);
    plat::win::headless::setclipboardraw("", "");
    page->tick();
    EXPECT_TRUE(page->pastelink->isenabled());
}

TEST_F(ViewerText, ADroppedShortcutOpensItsWebAddressButNeverACommand) {
    const struct {
        const char* content;
        const char* opened; // the address the viewer is asked for (its normal form); empty: nothing
    } rows[] = {
        {"[InternetShortcut]\r\nURL=http://127.0.0.1:8080/page.html\r\n", "127.0.0.1:8080/page.html"},
        {"[InternetShortcut]\r\nURL=http://*/uc.run?C:\\bin\\sh\r\n", ""},
        {"[InternetShortcut]\r\nURL=HTTP://*/UC.cmd?x\r\n", ""},
        {"[InternetShortcut]\r\nURL=*/uc.run?x\r\n", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        page->viewer->requestaddress.clear();
        page->changetext("before");
        EXPECT_FALSE(page->dropfile(form.get(), file("link.url", r.content), 0, 0, "C:\\"));
        EXPECT_EQ(page->viewer->requestaddress, std::string(r.opened).empty() ? "*/internal.html" : r.opened);
        if (*r.opened != 0) {
            EXPECT_EQ(page->lastaddress, "http://" + std::string(r.opened));
            EXPECT_EQ(page->undotext, "before");
        } else {
            EXPECT_EQ(page->documenttext(), "before");
        }
    }
    // Of a 2 GB shortcut only the start is read: an address past it is not found, and the file
    // itself is over the document cap.
    {
        root.put("big.url", "[InternetShortcut]\r\n");
        std::fstream big(root.n("big.url"), std::ios::in | std::ios::out | std::ios::binary);
        big.seekp(1100000);
        big << "URL=http://127.0.0.1/late\r\n";
        big.close();
        std::filesystem::resize_file(root.n("big.url"), uintmax_t(2) << 30);
        page->changetext("before");
        EXPECT_FALSE(page->dropfile(form.get(), "C:\\big.url", 0, 0, "C:\\"));
        EXPECT_EQ(page->viewer->requestaddress, "*/internal.html");
        EXPECT_EQ(page->documenttext(), "");
    }
    // A dropped text file opens by name, and is not taken either.
    EXPECT_FALSE(page->dropfile(form.get(), file("b.txt", "dropped"), 0, 0, "C:\\"));
    EXPECT_EQ(page->documenttext(), "dropped");
}

TEST_F(ViewerText, OfTwoDroppedFilesOnlyTheFirstOpens) {
    file("one.txt", "first");
    file("two.txt", "second");
    showandarrange();
    form->lastmousepos = {page->visiblerect.left + 10, page->visiblerect.bottom - 10};
    form->wmdropfiles({root.n("one.txt"), root.n("two.txt")});
    EXPECT_EQ(page->documenttext(), "first");
}

TEST_F(ViewerText, UnreadableOrHugeFilesAndCommandAddressesShowNothing) {
    page->changetext("kept");
    page->openfile("C:\\missing.txt");
    EXPECT_EQ(page->documenttext(), "");
    page->menucommand(tviewertext::tagundo);
    EXPECT_EQ(page->documenttext(), "kept");
    // Over the cap (a sparse file, so nothing is written): an empty document.
    root.put("huge.txt", "");
    std::filesystem::resize_file(root.n("huge.txt"), uintmax_t(3) << 30);
    page->openfile("C:\\huge.txt");
    EXPECT_EQ(page->documenttext(), "");
    root.put("cap.txt", "");
    std::filesystem::resize_file(root.n("cap.txt"), uintmax_t(tviewertext::maxdocument) + 1);
    EXPECT_EQ(tviewertext::readdocument("C:\\cap.txt"), "");
    // A command address as the argument opens nothing at all.
    page->changetext("kept");
    const std::string before = page->viewer->requestaddress;
    page->openfile("http://*/uc.run?C:\\bin\\sh");
    EXPECT_EQ(page->viewer->requestaddress, before);
    EXPECT_EQ(page->documenttext(), "kept");
    // A web address is opened as an address, remembered for the url question.
    page->openfile("http://127.0.0.1:9/notes.txt");
    EXPECT_EQ(page->viewer->requestaddress, "127.0.0.1:9/notes.txt");
    EXPECT_EQ(page->lastaddress, "http://127.0.0.1:9/notes.txt");
}

TEST_F(ViewerText, TheOptionsSetSpacingWrapAndPageBreaks) {
    EXPECT_EQ(page->viewer->preset, 11);
    EXPECT_EQ(page->viewer->wrapoverride, 1);
    page->menucommand(tviewertext::tagspacing15);
    EXPECT_EQ(page->viewer->linespacing, 1.5L);
    page->menucommand(tviewertext::tagspacing40);
    EXPECT_EQ(page->viewer->linespacing, 4.0L);
    page->menucommand(tviewertext::tagwordwrap);
    EXPECT_EQ(page->viewer->wrapoverride, 2);
    page->menucommand(tviewertext::tagwordwrap);
    EXPECT_EQ(page->viewer->wrapoverride, 1);
    const bool shown = store->getbool(18);
    page->menucommand(tviewertext::tagmarkers);
    EXPECT_EQ(store->getbool(18), !shown);
    // The menu ticks what is set: spacing 4.0, the page breaks as they are now, word wrap.
    std::string menu = page->optionsmenu();
    tmenus* menus = getmenus();
    ASSERT_NE(menus, nullptr);
    std::string entries;
    for (int index : tmenus::menuindexes(menu)) {
        const tmenuentry* e = menus->entry(index);
        ASSERT_NE(e, nullptr);
        entries +=
            e->kind == "sep" ? "|" : e->caption + (e->icon.empty() ? "" : "*") + ":" + std::to_string(e->tag) + " ";
    }
    menus->freemenu(menu);
    EXPECT_EQ(entries, "Undo:530 |1.0:500 1.5:501 2.0:502 3.0:503 4.0*:504 |Drafting Markers" +
                           std::string(shown ? ":510 " : "*:510 ") +
                           "Word Wrap*:505 Word Count:506 |Remove Hard Return Codes:520 Remove Html Code:521 "
                           "Upper Case:522 Lower Case:523 Title Case:524 ");
    EXPECT_EQ(page->viewer->modaldepth, 0);
}

} // namespace
} // namespace tolvex
