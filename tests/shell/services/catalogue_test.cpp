/*
 * Drives the catalogue of program switches through its lookup functions and compares the answers
 * with literal tables. A switch such as "/pix" leads to an entry of title, version, flags, icons
 * and help, and a separate order list turns a number back into a switch. The fixture sets the
 * process-wide values the lookups depend on, namely the active switch and its argument, the
 * instance kind, the data folder's write test and the program's path. Tests then change those
 * values and ask again, so a changed global must be in place before the call it is meant to
 * affect.
 */
#include "core/services/catalogue.h"

#include "core/io/tio.h"
#include "imaging/formats/textpicture.h"
#include "shell/services/catalogueicons.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex {
namespace {

class Catalogue : public frameworktest {
protected:
    // The starting state is a standard instance with a read-only data folder, which gives
    // "/restricted" its extra flag 2 in the table below. The space in the program's path is
    // deliberate: the link test expects it to appear in the address unquoted and unescaped.
    void SetUp() override {
        activeswitch.clear();
        switchargument.clear();
        standardinstance = true;
        datawritable = false;
        exename = "C:\\Apps\\My Tolvex\\tolvex";
    }
};

// Every entry: its title, version, flags and place in the order list (-1: none).
TEST_F(Catalogue, EveryEntryHasItsTitleVersionFlagsAndPlace) {
    struct row {
        const char* sw;
        const char* title;
        const char* version;
        int flags;
        int position;
    };
    const row rows[] = {
        {"", "Tolvex", "3.00.24100", 97, 26},
        {"/restricted", "Tolvex", "3.00.24100", 64 + 2, 28}, // read-only data folder, standard instance
        {"/program", "Tolvex", "3.00.24100", 64, 27},
        {"/nomenu", "Tolvex", "3.00.24100", 96, 29},
        {"/setup", "Setup Wizard", "1.00.662", 16, 32},
        {"/remove", "Removal Wizard", "1.00.484", 17, 31},
        {"/menu", "Introduction Menu", "1.00.170", 145, 30},
        {"/help", "Help", "1.00.132", 1, 1},
        {"/pguide", "Program Guide", "1.00.070", 153, 0},
        {"/phtml", "Packed HTML", "1.00.520", 171, 20},
        {"/readme", "Read Me", "1.00.020", 168, -1},
        {"/browse", "Browse", "1.00.900", 171, 14},
        {"/view", "View", "1.00.500", 171, 15},
        {"/play", "Play", "1.00.862", 171, 3},
        {"/pix", "Diz", "1.00.900", 175, 4},
        {"/icons", "Icons", "1.00.250", 175, 7},
        {"/ibrowser", "Image Browser", "1.00.530", 175, 5},
        {"/aedit", "Audio Edit", "1.00.1802", 171, 2},
        {"/textref", "Text Reference", "1.00.151", 171, 11},
        {"/ffind", "File Find", "1.00.370", 171, 19},
        {"/explore", "Explore", "1.00.805", 171, 18},
        {"/text", "Text", "1.00.168", 171, 10},
        {"/safe", "Safe", "1.00.370", 171, 12},
        {"/sfile", "Secure File", "1.00.422", 171, 13},
        {"/ecc", "Electronic Card Creator", "3.00.1025", 171, 22},
        {"/tgif", "Text to GIF", "1.00.072", 171, 8},
        {"/wserver", "Web Server", "1.00.600", 171, 23},
        {"/pserver", "Print Server", "2.00.480", 107, 24},
        {"/lsm", "Local Services Map", "1.00.820", 107, 25},
        {"/lview", "Log View", "1.00.102", 171, 16},
        {"/lstats", "Log Statistics", "1.00.122", 171, 17},
        {"/ctimer", "Countdown Timer", "1.00.152", 171, 21},
        {"/cgrab", "Clipboard Grabber", "1.00.082", 107, 9},
        {"/ic", "Image Converter", "1.00.230", 43, 6},
    };
    int positions = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.sw);
        tcatalogueentry e;
        // A failed lookup ends the test here, so the comparisons below do not pile up errors from
        // an entry that was not filled.
        ASSERT_TRUE(programcatalogue(r.sw, e));
        EXPECT_EQ(e.title, r.title);
        EXPECT_EQ(e.version, r.version);
        EXPECT_EQ(e.flags, r.flags);
        EXPECT_EQ(e.date, "01FEB2012");
        EXPECT_EQ(e.summary, e.description);
        EXPECT_FALSE(e.description.empty());
        const bool product = e.title == std::string("Tolvex");
        // An entry's name is its switch without the slash. The product's entries have an empty
        // name, and testing for them first also keeps substr(1) away from the empty switch, where
        // it would throw std::out_of_range.
        EXPECT_EQ(e.name, product ? "" : std::string(r.sw).substr(1));
        // Help is present for "", "/restricted" and "/program" and absent for "/nomenu" and all
        // the other programs. The help test further down relies on the same split.
        EXPECT_EQ(e.help.empty(), !product || std::string(r.sw) == "/nomenu");
        // The product's large icon is missing exactly when mainicon is empty, so the check holds
        // in a build with or without that picture. The other programs must have one in either
        // case.
        EXPECT_EQ(e.largeicon.empty(), product && mainicon.empty());
        EXPECT_EQ(e.smallicon.empty(), product);
        // "/readme" can be looked up by its switch but has no place in the order list, so the way
        // back from number to switch is not tried for it.
        if (r.position < 0) continue;
        ++positions;
        std::string sw;
        ASSERT_TRUE(programswitch(r.position, sw));
        EXPECT_EQ(sw, r.sw);
    }
    // Each counted position led back to its own switch, so 33 matches mean that the numbers 0 to
    // 32 are all taken, without gaps or duplicates. Position 33 is therefore the first one past
    // the end.
    EXPECT_EQ(positions, 33);
    // The old content "x" shows that a failed call clears its output instead of leaving it alone.
    std::string sw = "x";
    EXPECT_FALSE(programswitch(33, sw));
    EXPECT_EQ(sw, "");
    EXPECT_FALSE(programswitch(-1, sw));
}

TEST_F(Catalogue, LookupsIgnoreCaseAndAnUnknownSwitchHasNothing) {
    EXPECT_EQ(programtitle("/PIX"), "Diz");
    EXPECT_EQ(catalogue::programname("/PServer"), "pserver");
    EXPECT_TRUE(programhasflag("/pix", 2));
    EXPECT_FALSE(programhasflag("/pix", 8));
    EXPECT_TRUE(issingleinstance(""));
    EXPECT_FALSE(issingleinstance("/pix"));
    tcatalogueentry e;
    EXPECT_FALSE(programcatalogue("/bogus", e));
    // Joining the four strings checks in one comparison that each is empty. The date is the
    // exception: it is filled in even for an unknown switch.
    EXPECT_EQ(e.title + e.name + e.version + e.description, "");
    EXPECT_EQ(e.date, "01FEB2012");
    // Starting from -1 proves that the failing call writes 0 rather than leaving the variable
    // untouched.
    int flags = -1;
    EXPECT_FALSE(isprogramswitch("/bogus", flags));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(programversion("/bogus"), "");
}

// The product's two conditional entries follow the data folder's write test and the instance kind.
TEST_F(Catalogue, RestrictedAndProgramAreListedByTheDataFolder) {
    struct row {
        bool writable, standard;
        int restricted, program;
    };
    // With a read-only folder a standard instance marks "/restricted" (64 + 2 = 66). With a
    // writable one the mark moves to "/program" (64 + 32 + 2 = 98). An instance that is not
    // standard leaves both at 64, so neither is marked.
    for (const row& r : {row{false, true, 66, 64}, row{true, true, 64, 98}, row{false, false, 64, 64}}) {
        datawritable = r.writable;
        standardinstance = r.standard;
        int flags = 0;
        isprogramswitch("/restricted", flags);
        EXPECT_EQ(flags, r.restricted);
        isprogramswitch("/program", flags);
        EXPECT_EQ(flags, r.program);
    }
}

TEST_F(Catalogue, TheProgramListNumbersOnlyWhatItListsInOrder) {
    // These are the 24 programs at places 2 to 25 of the order list, in that order. The guide and
    // the help at places 0 and 1 are not listed.
    const std::string programs = "Audio Edit|Play|Diz|Image Browser|Image Converter|Icons|Text to GIF|Clipboard "
                                 "Grabber|Text|Text Reference|Safe|Secure File|Browse|View|Log View|Log Statistics|"
                                 "Explore|File Find|Packed HTML|Countdown Timer|Electronic Card Creator|Web Server|"
                                 "Print Server|Local Services Map";
    datawritable = false;
    // The last argument leaves the product itself out. Without it one "Tolvex" follows the
    // programs, and the write test decides which of the two conditional entries supplies it, so
    // the title is never listed twice.
    EXPECT_EQ(programlisthtml("", "|", false, false, true), programs);
    EXPECT_EQ(programlisthtml("", "|", false, false, false), programs + "|Tolvex"); // "/restricted"
    datawritable = true;
    EXPECT_EQ(programlisthtml("", "|", false, false, false), programs + "|Tolvex"); // "/program"
    const std::string numbered = programlisthtml("* ", "\n", true, false, false);
    // Numbers count the listed lines and not the places in the order list: "/audio edit" stands at
    // place 2 but is number 1, and the product after 24 programs is number 25.
    EXPECT_EQ(numbered.substr(0, 30), "* 1. Audio Edit\n* 2. Play\n* 3.");
    EXPECT_NE(numbered.find("* 25. Tolvex"), std::string::npos);
}

TEST_F(Catalogue, AListedLinkRunsTheProgramAndStoresItsIcon) {
    const std::string list = programlisthtml("", "|", true, true, true);
    const std::string first = list.substr(0, list.find('|'));
    // The link carries the small icon as base64 text behind an "anm:t1#" prefix. It is stored
    // under a name with the number 2, equal to the place of "/aedit" in the order list, while the
    // visible number is 1.
    const std::string icon = getio()->base64encode("anm:t1#" + catalogueicon("/aedit", false), 0);
    EXPECT_EQ(first, "<a href=\"http://*/uc.run?C:\\Apps\\My Tolvex\\tolvex /aedit\"><img "
                     "src=\"http://*/stored/programicons.2.img\" height=20><tabto width=30><store "
                     "name=\"programicons.2.img\" value=\"b64:" +
                         icon + "\">1. Audio Edit</a>");
}

TEST_F(Catalogue, HelpFollowsTheHelpSwitchAndItsArgument) {
    struct row {
        const char* sw;
        const char* argument;
        bool found;
        const char* program;
        const char* title;
        const char* topic;
    };
    // A plain argument to "/help" is a topic of "/program". A leading "~" names another program's
    // switch up to the first colon, and the rest is the topic with its later colons kept:
    // "~/restricted:a:b" gives "/restricted" and "a:b". The program and topic are answered even
    // when that program has no help.
    const row rows[] = {
        {"", "", true, "", "Tolvex", ""},
        {"/pix", "", false, "/pix", "Diz", ""},
        {"/help", "intro", true, "/program", "Tolvex", "intro"},
        {"/help", "~/pix:intro", false, "/pix", "Diz", "intro"},
        {"/help", "~/icons", false, "/icons", "Icons", ""},
        {"/help", "~/restricted:a:b", true, "/restricted", "Tolvex", "a:b"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.sw) + " " + r.argument);
        activeswitch = r.sw;
        switchargument = r.argument;
        std::string program, help, title, topic;
        EXPECT_EQ(resolvehelp(program, help, title, topic, true), r.found);
        EXPECT_EQ(program, r.program);
        EXPECT_EQ(topic, r.topic);
        if (r.found) {
            EXPECT_EQ(title, r.title);
            EXPECT_EQ(help.substr(0, 16), "Using the clock\r"); // decoded: the "raw:" prefix is gone
        }
        // This call takes no arguments and must reach the same verdict from the two globals set
        // above.
        EXPECT_EQ(hasprogramhelp(), r.found);
    }
}

TEST_F(Catalogue, IconsHaveTheirSizesAndTheBrowsersBlink) {
    auto size = [](const std::string& text) {
        TTextPicture picture;
        countedbitmap b = picture.tobitmap(text);
        return std::to_string(b->width()) + "x" + std::to_string(b->height());
    };
    for (const char* sw : {"/pix", "/ctimer", "/setup"}) {
        SCOPED_TRACE(sw);
        EXPECT_EQ(size(catalogueicon(sw, false)), "16x20");
        EXPECT_EQ(size(catalogueicon(sw, true)), "32x32");
    }
    for (const char* sw : {"/browse", "/view", "/play"}) {
        const std::string icon = catalogueicon(sw, true);
        // The 12-character prefix marks an animation. It is cut off before measuring, so that the
        // remaining text is read as one still picture whose 64 pixels of width hold two 32-pixel
        // frames.
        ASSERT_EQ(icon.substr(0, 12), "anm:c2,d500#");
        EXPECT_EQ(size(icon.substr(12)), "64x32"); // two frames side by side
    }
    EXPECT_EQ(catalogueicon("", false), "");
}

} // namespace
} // namespace tolvex
