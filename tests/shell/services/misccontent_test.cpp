/*
 * Exercises the tmisc routines that secure content with a password, handle markup and plain text,
 * and keep values on a string used as a stack. Most routines are called directly with tables of
 * inputs and expected results. The password prompts run through a dialog fixture: a list of steps
 * types, presses buttons and looks at the open dialog while the call under test waits for its
 * answer. Some routines work through process-wide state such as dataroot, packedpayload and the
 * random source, so tests set it before the call and some put it back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/general/randomsource.h"
#include "core/general/tbt.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/loading/imageformats.h"
#include "platform/sys/paths.h"
#include "support/processstate.h"
#include "support/temproot.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex {
namespace {

TEST(tmisc, CreationSetsItsDefaultsAndDestructionRemovesTheTestMidiFile) {
    processstate state;
    testsupport::scratchfolder folder;
    dataroot = plat::sys::systempath(folder.path());
    const std::string temp = makername + "/System/Critical/Temp/";
    folder.put(temp + "Test-Midi.mid", "MThd");
    folder.put(temp + "other.mid", "MThd");
    {
        // The inner scope ends the object's life before the last two checks. The file still exists
        // after create(), so its removal is the destructor's work, and other.mid shows that the
        // folder is not simply emptied.
        tmisc misc;
        misc.create();
        EXPECT_EQ(misc.passwordlimit, 100);
        EXPECT_EQ(misc.lastdatafile, windowsdrive().substr(0, 3));
        ASSERT_NE(misc.dialogscroll, nullptr);
        EXPECT_TRUE(std::filesystem::exists(folder.n(temp + "Test-Midi.mid")));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.n(temp + "Test-Midi.mid")));
    EXPECT_TRUE(std::filesystem::exists(folder.n(temp + "other.mid")));
}

TEST(tmisc, MiddlePartsOfLongPasswords) {
    struct middlecase {
        std::string text;
        int n;
        std::string part;
    };
    // The first character, counted from 1, is (length - n) div 2. For ten characters and n = 4
    // that is 3, giving characters 3 to 6; n = 1 is raised to 2, the start becomes 4 and the part
    // is "34". A part holds at most 1000 characters, as the last row shows.
    const middlecase cases[] = {
        {"0123456789", 4, "2345"}, // characters 3 to 6
        {"0123456789", 1, "34"},   // n is at least 2
        {"0123456789", 10, "0123456789"},
        {"0123456789", 9, "012345678"}, // (10 - 9) div 2 is 0: from the first character
        {"", 5, ""},
        {std::string(3000, 'x'), 5000, std::string(1000, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tmisc::middlepart(c.text, c.n), c.part) << c.text.size() << " " << c.n;
    tmisc misc;
    // The 153 characters are cut to the limit of 100, which already applies without a call to
    // create().
    EXPECT_EQ(misc.limitpassword(std::string(150, 'p') + "end").size(), 100u);
}

TEST(tmisc, SecuredContentOpensOnlyWithItsPassword) {
    processstate state;
    tmisc misc;
    std::string content = "a secret card", password = "key";
    // The content is enciphered in place. With a password given there is no prompt, so the test
    // needs no dialog steps.
    ASSERT_TRUE(misc.securecontent(nullptr, password, content));
    EXPECT_NE(content, "a secret card");
    std::string copy = content, wrong = "other";
    EXPECT_FALSE(misc.opensecurecontent(nullptr, wrong, copy));
    EXPECT_EQ(copy, content); // a failed pass leaves the content as it was
    ASSERT_TRUE(misc.opensecurecontent(nullptr, password, content));
    EXPECT_EQ(content, "a secret card");
    std::string empty, none;
    // Empty content counts as opened even without a password, and no prompt appears.
    EXPECT_TRUE(misc.opensecurecontent(nullptr, none, empty));
}

TEST(tmisc, MarkupTextRoutines) {
    EXPECT_EQ(tmisc::escapeunlessraw("[raw]<b>bold</b>"), "<b>bold</b>");
    EXPECT_EQ(tmisc::escapeunlessraw("<b>bold</b>"), "&lt;b&gt;bold&lt;/b&gt;");
    // The marker is recognised in lower case only; "[RAW]" stays as ordinary text, which here has
    // nothing to escape.
    EXPECT_EQ(tmisc::escapeunlessraw("[RAW]x"), "[RAW]x");

    struct stripcase {
        const char* text;
        const char* plain;
    };
    // Script and style elements go together with their content, in any letter case. A '>' inside a
    // quoted attribute does not end the tag; ending there would leave a quote mark before "link".
    // Stray angle brackets are dropped, which leaves two spaces in "no  tags ".
    for (const auto& c : {stripcase{"a<b>b</b>c", "abc"},
                          {"before<script type=\"x\">if (a<b) c>d;</script>after", "beforeafter"},
                          {"x<STYLE>p{}</Style>y", "xy"},
                          {"<a title=\"<b>\">link</a> text", "link text"},
                          {"no > tags <", "no  tags "},
                          {"", ""}})
        EXPECT_EQ(tmisc::striptags(c.text), c.plain) << c.text;

    struct htmlcase {
        std::string text;
        bool html;
    };
    // The opening bracket and the name are enough, so "<head" counts and "<hea" does not. Only the
    // first 100000 characters are searched: after 99995 spaces the five characters "<html" end
    // exactly at 100000, and one more space pushes the last letter out.
    for (const auto& c : {htmlcase{"", false},
                          {"<HTML>", true},
                          {"x <Body bgcolor>", true},
                          {"<head", true},
                          {"<hea", false},
                          {"< html>", false},
                          {std::string(99995, ' ') + "<html>", true},
                          {std::string(99996, ' ') + "<html>", false}})
        EXPECT_EQ(tmisc::ishtml(c.text), c.html) << c.text.substr(0, 20) << " " << c.text.size();

    std::string before, content, after;
    // The tag name matches in any letter case, and the two tags themselves end up in none of the
    // three parts.
    ASSERT_TRUE(tmisc::splittag("title", "<head><TITLE>The page</title></head>", before, content, after));
    EXPECT_EQ(before, "<head>");
    EXPECT_EQ(content, "The page");
    EXPECT_EQ(after, "</head>");
    // Without a closing tag the whole text goes to before, and the values left in content and
    // after by the previous call are cleared.
    EXPECT_FALSE(tmisc::splittag("title", "<title>open only", before, content, after));
    EXPECT_EQ(before, "<title>open only");
    EXPECT_EQ(content + after, "");
}

TEST(tmisc, WordsLinesAndParagraphs) {
    // A no-break space and a zero byte separate words too. That row gives its length of 3, since a
    // plain literal would end at the zero byte.
    for (const auto& [text, words] :
         std::initializer_list<std::pair<std::string, int>>{{"", 0},
                                                            {"one", 1},
                                                            {"two\twords", 2},
                                                            {"two\xA0words", 2},
                                                            {std::string("a\0b", 3), 2},
                                                            {" \r\n lead and trail \r\n", 3}})
        EXPECT_EQ(tmisc::countwords(text), words) << text;

    struct flowcase {
        const char* text;
        int linemode, blankmode;
        const char* flowed;
    };
    // Single line ends become spaces. With blankmode 1 a run of blank lines shrinks to one
    // paragraph break and leading ones vanish; with 0 each blank line becomes two line ends, so
    // three of them give six. With linemode 1 an indented line joins without an added space and
    // keeps a line end after it. A line holding only spaces counts as blank.
    for (const auto& c : {flowcase{"a\r\nb\r\nc", 0, 0, "a b c"},
                          {"a\r\n\r\n\r\n\r\nb", 0, 1, "a\r\n\r\nb"},
                          {"a\r\n\r\n\r\n\r\nb", 0, 0, "a\r\n\r\n\r\n\r\n\r\n\r\nb"},
                          {"\r\na", 0, 1, "a"},
                          {"\r\na", 0, 0, "\r\n\r\na"},
                          {"a\r\n  indented\r\nb", 1, 0, "a  indented\r\n b"},
                          {"a\r\n  indented\r\nb", 0, 0, "a   indented b"},
                          {"a\r\n   \r\nb", 0, 1, "a\r\n\r\nb"}}) {
        std::string flowed;
        tmisc::reflowtext(c.text, c.linemode, c.blankmode, flowed);
        EXPECT_EQ(flowed, c.flowed) << c.text << " " << c.linemode << c.blankmode;
    }

    std::string text = "keep\r\n#drop this\r\n#DROP too\r\nalso kept";
    // The prefix matches in any letter case. The text is put together again from its lines, so the
    // last one gains a line end it did not have.
    tmisc::droplines(text, "#drop");
    EXPECT_EQ(text, "keep\r\nalso kept\r\n");
    // An empty prefix drops nothing, although every line could be said to begin with it.
    tmisc::droplines(text, "");
    EXPECT_EQ(text, "keep\r\nalso kept\r\n");

    // A text that already ends in either line-end character stays as it is. An empty text gets a
    // line end only when the second argument asks for it.
    EXPECT_EQ(tmisc::endline("x", false), "x\r\n");
    EXPECT_EQ(tmisc::endline("x\n", false), "x\n");
    EXPECT_EQ(tmisc::endline("x\r", false), "x\r");
    EXPECT_EQ(tmisc::endline("", false), "");
    EXPECT_EQ(tmisc::endline("", true), "\r\n");
}

TEST(tmisc, SmallValueRoutines) {
    // Values go down to a multiple of 20, but not below 50: 59 gives 40 and is raised to 50, 75
    // gives 60, and 119 gives 100.
    for (const auto& [value, snapped] : std::initializer_list<std::pair<int, int>>{
             {-5, 50}, {0, 50}, {50, 50}, {57, 50}, {59, 50}, {60, 60}, {75, 60}, {100, 100}, {119, 100}})
        EXPECT_EQ(tmisc::snap20(value), snapped) << value;

    processstate state;
    apphandle = 77;
    tmisc misc;
    // The handle and a running counter make up the name, so two calls in one process differ.
    EXPECT_EQ(misc.uniquename(), "77_0");
    EXPECT_EQ(misc.uniquename(), "77_1");

    const uint32_t accents[] = {plat::rgb(0, 110, 255), plat::rgb(255, 39, 1), plat::rgb(0, 213, 1),
                                plat::rgb(231, 12, 154), plat::rgb(253, 154, 55)};
    for (int pick = 0; pick < 5; ++pick) {
        // The pick is returned only for a range of 5 and 0 for any other, so the later accents are
        // reached only if the routine draws from exactly five.
        setrandomsource([pick](int range) { return range == 5 ? pick : 0; });
        EXPECT_EQ(tmisc::randomaccent(), accents[pick]) << pick;
    }
    // Takes the test's source out again, so that later draws do not come from the loop's last
    // lambda.
    setrandomsource(nullptr);

    for (bool set : {false, true}) {
        EXPECT_TRUE(istextpicture(tmisc::tickicon(set))) << set;
        EXPECT_TRUE(istextpicture(tmisc::bulleticon(set))) << set;
    }
    EXPECT_NE(tmisc::tickicon(false), tmisc::tickicon(true));
    // The length is given because the string starts with a zero byte, which would otherwise end
    // it. The vertical tab checked below is not in the set.
    for (char c : std::string("\0\t\n\r \xA0", 6))
        EXPECT_TRUE(tmisc::iswhitespace(c)) << int(c);
    EXPECT_FALSE(tmisc::iswhitespace('x'));
    EXPECT_FALSE(tmisc::iswhitespace('\x0B'));
}

TEST(tmisc, StackStringsPopWhatWasPushedAndDefaultsWhenShort) {
    std::string stack;
    tmisc::pushchar(stack, 'c');
    tmisc::pushbool(stack, true);
    tmisc::pushbool(stack, false);
    tmisc::pushint(stack, -123456789);
    tmisc::pushtext(stack, "hello");
    tmisc::pushtext(stack, "");
    // Pushes append at the end: a character and a boolean take one byte each, an integer four.
    EXPECT_EQ(stack.substr(0, 3), std::string("c\x01\x00", 3));
    // A text is followed by its four-byte length, so popping from the end meets the length first.
    // The sum is three single bytes, the integer, "hello" with its length, and the length alone
    // for the empty text: 20 bytes.
    EXPECT_EQ(stack.size(), 3u + 4 + 5 + 4 + 4);
    // A pushed empty text cannot be told from a missing one, since both give the default. Its
    // length is still taken off, which is why the next pop finds "hello".
    EXPECT_EQ(tmisc::poptext(stack, "default"), "default"); // a length of 0
    EXPECT_EQ(tmisc::poptext(stack, "default"), "hello");
    EXPECT_EQ(tmisc::popint(stack, 0), -123456789);
    EXPECT_FALSE(tmisc::popbool(stack, true));
    EXPECT_TRUE(tmisc::popbool(stack, false));
    EXPECT_EQ(tmisc::popchar(stack), 'c');
    EXPECT_EQ(stack, "");
    EXPECT_EQ(tmisc::popchar(stack), 0);
    EXPECT_TRUE(tmisc::popbool(stack, true));

    std::string shortstack = "abc";
    // Three bytes are too few for an integer or a text length, so the default comes back and
    // nothing is removed.
    EXPECT_EQ(tmisc::popint(shortstack, 9), 9);
    EXPECT_EQ(tmisc::poptext(shortstack, "none"), "none");
    EXPECT_EQ(shortstack, "abc");
    // A length the stack cannot hold is damage: the stack stays as it was.
    std::string damaged = "ab";
    // The length claims 50 bytes while only two lie below it.
    tmisc::pushint(damaged, 50);
    const std::string kept = damaged;
    EXPECT_EQ(tmisc::poptext(damaged, "none"), "none");
    EXPECT_EQ(damaged, kept);
}

// The password prompts, answered through the dialog fixture.
class PasswordPrompts : public testing::dialogtest {
protected:
    void TearDown() override {
        // Opening packed content fills these globals, and they would otherwise carry over into the
        // next test.
        packedpayload.clear();
        contentpassword.clear();
        testing::dialogtest::TearDown();
    }
    // The label's caption and the text box's hint of the prompt.
    static std::string prompt(tvirtualdlg& d) {
        std::string all;
        for (int i = 0; i < d.mainbody->children->count(); ++i) {
            tvirtualcontrol* c = d.mainbody->children->item(i);
            if (dynamic_cast<tvirtualbasetext*>(c) != nullptr)
                all += "[" + c->hinttext + "]";
            else
                all += c->caption();
        }
        return all;
    }
    // The pixels of the focused box's client area on the dialog's back buffer.
    static std::vector<plat::color> boxpixels(tvirtualdlg& d) {
        std::vector<plat::color> all;
        // Without a focused control or a window the result is empty; the pixel test asserts that
        // it is not, so two empty images cannot pass as equal.
        if (d.focused == nullptr || d.handle() == nullptr) return all;
        const plat::rect r = d.focused->clientrectonform();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                all.push_back(d.handle()->buffer().pixel(x, y));
        return all;
    }
    tmisc misc;
};

TEST_F(PasswordPrompts, AnEmptyAnswerIsAskedAgainAndAWrongOneShowsTheCiphersError) {
    std::vector<std::string> errors;
    std::string asked;
    int width = 0;
    // Keeps what the prompt looked like while it was open, because the dialog is gone once the
    // call returns.
    auto record = testing::look([&](tvirtualdlg& d) {
        asked = prompt(d);
        width = d.minimumwidth;
    });
    std::string content = "a secret card";
    // The steps run in order: the first press accepts an empty box, the error page is read, and
    // then the same call asks again and gets "key". Button 1 accepts and button 2 cancels.
    ASSERT_TRUE(testing::answering(
        {record, testing::press(1), testing::readpage(errors), testing::type("key"), testing::press(1)},
        [&] { return misc.securecontent(nullptr, "", content); }));
    EXPECT_EQ(asked, "Type password to secure content[Long passwords present better security | Password length "
                     "1-100 characters]");
    EXPECT_EQ(width, 300);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error\nA password is required to secure content");
    const std::string secured = content;
    std::string expected, unused, cipher;
    // Deciphering directly with the wrong password yields the cipher's own message, which the
    // prompt is expected to show unchanged. The last argument selects the direction, and 0
    // deciphers.
    EXPECT_FALSE(tbtcrypttext("bad", secured, unused, cipher, misc.passwordlimit, 0));
    ASSERT_FALSE(cipher.empty());

    errors.clear();
    std::string password;
    // Unlike an empty answer while securing, a wrong password ends the call after the error page.
    // Content and password keep their values, so the caller can try again.
    EXPECT_FALSE(testing::answering({record, testing::type("bad"), testing::press(1), testing::readpage(errors)},
                                    [&] { return misc.opensecurecontent(nullptr, password, content); }));
    EXPECT_EQ(asked, "Type password to view content[A password is required to view secured content]");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error\n" + cipher);
    EXPECT_EQ(content, secured);
    EXPECT_EQ(password, "");
    // Cancelled: a plain false, nothing shown.
    EXPECT_FALSE(
        testing::answering({testing::press(2)}, [&] { return misc.opensecurecontent(nullptr, password, content); }));
    ASSERT_TRUE(testing::answering({testing::type("key"), testing::press(1)},
                                   [&] { return misc.opensecurecontent(nullptr, password, content); }));
    EXPECT_EQ(content, "a secret card");
    // The typed password is handed back only when the content opened.
    EXPECT_EQ(password, "key");
}

TEST_F(PasswordPrompts, AskPasswordKeepsTheMiddleOfALongAnswer) {
    std::string asked, password = "before";
    EXPECT_TRUE(testing::answering(
        {testing::look([&](tvirtualdlg& d) { asked = prompt(d); }), testing::type("0123456789"), testing::press(1)},
        [&] { return misc.askpassword(nullptr, password, 4); }));
    EXPECT_EQ(asked, "Type password[A password is required to encode or decode secure content]");
    EXPECT_EQ(password, "2345");
    // Accepting with nothing typed returns false and leaves the earlier password in place, without
    // an error page to answer.
    EXPECT_FALSE(testing::answering({testing::press(1)}, [&] { return misc.askpassword(nullptr, password, 4); }));
    EXPECT_EQ(password, "2345");
}

// The prompt's box shows what a plain box holding the mask characters shows, never the typed
// text: the typed run is compared with two runs of the text question.
TEST_F(PasswordPrompts, TheBoxShowsMaskCharactersNeverTheTypedText) {
    std::vector<plat::color> masked, expected, plain;
    char mask = 0;
    // Builds a step that copies the box's pixels and remembers the mask character. A box without a
    // mask reports 0 and leaves the remembered one alone, so the later plain boxes do not erase
    // it.
    auto take = [&](std::vector<plat::color>& into) {
        return testing::look([&into, &mask](tvirtualdlg& d) {
            into = boxpixels(d);
            if (auto* box = dynamic_cast<tvirtualbasetext*>(d.focused); box != nullptr && box->maskchar() != 0)
                mask = box->maskchar();
        });
    };
    std::string password, content = "x";
    testing::answering({testing::type("secret"), take(masked), testing::press(2)},
                       [&] { return misc.opensecurecontent(nullptr, password, content); });
    // The next run types this character, so the test stops here if the prompt's box had no mask.
    ASSERT_NE(mask, 0);
    std::string text;
    // Six mask characters match the six letters of "secret", so the two images can be compared
    // pixel by pixel.
    testing::answering({testing::type(std::string(6, mask)), take(expected), testing::press(2)},
                       [&] { return misc.asktextorfile(nullptr, 300, "", "", text, true); });
    testing::answering({testing::type("secret"), take(plain), testing::press(2)},
                       [&] { return misc.asktextorfile(nullptr, 300, "", "", text, true); });
    ASSERT_FALSE(masked.empty());
    EXPECT_TRUE(masked == expected);
    EXPECT_FALSE(masked == plain); // the comparison does see the text
}

// Packed secured content (a copy made with a password) opens once the password is typed.
TEST_F(PasswordPrompts, PackedSecuredContentOpensAfterThePassword) {
    std::string copy, error, lines;
    ASSERT_TRUE(misc.packprogram("/ecc", "key", "Card", "", "", "", "", "the card", false, copy, error, "program"));
    ASSERT_TRUE(readappendedpack(copy, lines, packedpayload));
    // The prefix marks the payload as secured, which is what makes openpackedcontent ask for a
    // password.
    ASSERT_EQ(packedpayload.substr(0, 4), "sec:");
    testing::answering({testing::type("key"), testing::press(1)}, [&] {
        getpg()->openpackedcontent();
        return 0;
    });
    // The deciphered text replaces the payload without its prefix, and the password stays in a
    // global of its own.
    EXPECT_EQ(packedpayload, "the card");
    EXPECT_EQ(contentpassword, "key");
}

} // namespace
} // namespace tolvex
