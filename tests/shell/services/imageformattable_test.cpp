/*
 * Checks the text built from the picture format table, and the sorting of extensions and
 * addresses, against fixed expected results. The filter tests feed generated filter text on into
 * the format list conversion, so one expected string covers both the output of the first step and
 * the input of the second. The other tests run small tables of cases, many of them near misses
 * that must fall on the other side of a rule.
 */
#include <gtest/gtest.h>

#include "shell/services/imageformattable.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

// Label and pattern alternate between bars. The order is part of the expectation: the 26 single
// formats first, then the two collective entries, with the masks of All Pictures in the same order
// as the single entries.
const char* const goldenfilter =
    "Bitmap (*.bmp)|*.bmp|Virtual Bitmap (*.vbmp)|*.vbmp|Windows Metafile (*.wmf)|*.wmf|"
    "Windows Enhanced Metafile (*.emf)|*.emf|Optimised Jpeg (*.jpg)|*.jpg|High Quality Jpeg (*.jpeg)|*.jpeg|"
    "Optimised Transparent Jpeg (*.jpgt)|*.jpgt|Jpeg (*.jif)|*.jif|Graphics Interchange Format (*.gif)|*.gif|"
    "Icon (*.ico)|*.ico|Cursor (*.cur)|*.cur|Animated Cursor (*.ani)|*.ani|Portable Pixelmap (*.ppm)|*.ppm|"
    "Portable Graymap (*.pgm)|*.pgm|Portable Bitmap (*.pbm)|*.pbm|X Bitmap (*.xbm)|*.xbm|"
    "Text Picture (*.tep)|*.tep|Animated Text Picture (*.atep)|*.atep|"
    "Optimised Multiformat Image (*.omi)|*.omi|Simple Animation (*.san)|*.san|"
    "Compact Animation (*.can)|*.can|Enhanced Animation (*.ean)|*.ean|Advanced Animation (*.aan)|*.aan|"
    "Advanced Animation Script (*.aas)|*.aas|Email Signature (*.htm)|*.htm|Email Signature (*.html)|*.html|"
    "All Pictures|*.bmp;*.vbmp;*.wmf;*.emf;*.jpg;*.jpeg;*.jpgt;*.jif;*.gif;*.ico;*.cur;*.ani;*.ppm;*.pgm;*.pbm;"
    "*.xbm;*.tep;*.atep;*.omi;*.san;*.can;*.ean;*.aan;*.aas;*.htm;*.html|All Files (*.*)|*.*";

// The conversion of the filter above. Each label and pattern pair becomes one line, with the
// pattern in brackets and its "*." prefixes removed, so "*.*" leaves just "*". All Pictures has no
// brackets in its label and gains them here.
const char* const goldenformats =
    "Bitmap (bmp)\r\n"
    "Virtual Bitmap (vbmp)\r\n"
    "Windows Metafile (wmf)\r\n"
    "Windows Enhanced Metafile (emf)\r\n"
    "Optimised Jpeg (jpg)\r\n"
    "High Quality Jpeg (jpeg)\r\n"
    "Optimised Transparent Jpeg (jpgt)\r\n"
    "Jpeg (jif)\r\n"
    "Graphics Interchange Format (gif)\r\n"
    "Icon (ico)\r\n"
    "Cursor (cur)\r\n"
    "Animated Cursor (ani)\r\n"
    "Portable Pixelmap (ppm)\r\n"
    "Portable Graymap (pgm)\r\n"
    "Portable Bitmap (pbm)\r\n"
    "X Bitmap (xbm)\r\n"
    "Text Picture (tep)\r\n"
    "Animated Text Picture (atep)\r\n"
    "Optimised Multiformat Image (omi)\r\n"
    "Simple Animation (san)\r\n"
    "Compact Animation (can)\r\n"
    "Enhanced Animation (ean)\r\n"
    "Advanced Animation (aan)\r\n"
    "Advanced Animation Script (aas)\r\n"
    "Email Signature (htm)\r\n"
    "Email Signature (html)\r\n"
    "All Pictures (bmp;vbmp;wmf;emf;jpg;jpeg;jpgt;jif;gif;ico;cur;ani;ppm;pgm;pbm;xbm;tep;atep;omi;san;can;ean;aan;aas;"
    "htm;html)\r\n"
    "All Files (*)\r\n";

TEST(ImageFormatTable, PictureFilterAndItsFormatList) {
    processstate state;
    std::string filter;
    int count = 0;
    picturefilter(true, false, filter, count, "", "|", "|", "");
    EXPECT_EQ(filter, goldenfilter);
    // 26 formats plus All Pictures and All Files.
    EXPECT_EQ(count, 28);
    std::string list;
    picturefilterlist(true, false, list, "|", "|", "");
    EXPECT_EQ(list, goldenfilter);

    // The output string still holds the filter from the previous call, so the match also shows
    // that old content is replaced.
    filtertoformatlist(filter, list);
    EXPECT_EQ(list, goldenformats);
    struct listcase {
        std::string filter, list;
    };
    // Text without a bar comes back unchanged. A last label with no pattern, such as "Odd", is
    // dropped, and a label without brackets still gets its extensions.
    for (const auto& c : {listcase{"no bars here", "no bars here"},
                          {"Icon (*.ico)|*.ico", "Icon (ico)\r\n"},
                          {"Plain|*.txt;*.log|Odd", "Plain (txt;log)\r\n"}}) {
        filtertoformatlist(c.filter, list);
        EXPECT_EQ(list, c.list) << c.filter;
    }

    // With a trailer and no pattern separator, as the own dialogs ask.
    picturefilter(false, false, filter, count, "\n", " ", "", "");
    // The first entry takes 16 characters with its space and line feed, the second 24 with its
    // space, so 40 ends just before the second line feed.
    EXPECT_EQ(filter.substr(0, 40), "Bitmap (*.bmp) \nVirtual Bitmap (*.vbmp) ");
    // With the first argument false the two collective entries are not counted.
    EXPECT_EQ(count, 26);
}

TEST(ImageFormatTable, NamesMasksAndWritableTypes) {
    processstate state;
    struct namecase {
        const char* extension;
        bool known;
        const char* name;
    };
    // The lookup ignores case. "anm" has a name although it is not among the masks expected below.
    for (const auto& c : {namecase{"anm", true, "Multiformat Animation"},
                          {"JPGT", true, "Optimised Transparent Jpeg"},
                          {"btep", false, ""},
                          {"exe", false, ""},
                          {"txt", false, ""}}) {
        // Starts non-empty so that an unknown extension is seen to clear the name, not merely
        // leave it alone.
        std::string name = "left";
        EXPECT_EQ(imageformatname(c.extension, name), c.known) << c.extension;
        EXPECT_EQ(name, c.name) << c.extension;
    }
    EXPECT_EQ(picturemasks(), "*.bmp;*.vbmp;*.wmf;*.emf;*.jpg;*.jpeg;*.jpgt;*.jif;*.gif;*.ico;*.cur;*.ani;*.ppm;"
                              "*.pgm;*.pbm;*.xbm;*.tep;*.atep;*.omi;*.san;*.can;*.ean;*.aan;*.aas;*.htm;*.html");
    std::string list;
    // With these arguments "aan" and "aas" are left out unless the last argument names them.
    picturemasklist(1, true, list, "");
    EXPECT_EQ(list, "bmp;vbmp;wmf;emf;jpg;jpeg;jpgt;jif;gif;ico;cur;ani;ppm;pgm;pbm;xbm;tep;atep;omi;san;can;ean;htm;"
                    "html");
    picturemasklist(1, true, list, "AAN;xyz");
    // The requested "AAN" returns in lower case at its table position, between "ean" and "htm",
    // not at the end. "aas" was not requested and stays out.
    EXPECT_NE(list.find("ean;aan;htm"), std::string::npos);
    EXPECT_EQ(list.find("aas"), std::string::npos);
    picturemasklist(0, false, list, "");
    EXPECT_EQ(list.substr(0, 10), "bmp\r\nvbmp\r");
    // One line feed for each of the 26 formats, so the last line is ended too.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 26);

    std::string entry;
    // An empty last argument leaves out the pattern, so the entry stops after the separator. The
    // mask is in lower case although "ICO" was passed.
    picturefilterentry("ICO", "|", entry, "");
    EXPECT_EQ(entry, "Icon (*.ico)|");
}

TEST(ImageFormatTable, SoundAndCursorExtensions) {
    for (const char* e : {"wav", "WMA", "mp2", "Mp3", "mp4", "asf", "au", "aiff", "mid", "midi", "rmi"})
        EXPECT_TRUE(isaudioext(e)) << e;
    // The whole text must equal an extension: a leading dot, a file name or a longer word such as
    // "wave" does not match.
    for (const char* e : {"", "ogg", "wave", ".wav", "song.wav"})
        EXPECT_FALSE(isaudioext(e)) << e;
    for (const char* e : {"ico", "CUR", "ani"})
        EXPECT_TRUE(iscursorext(e)) << e;
    for (const char* e : {"bmp", ".ico", "x.cur"})
        EXPECT_FALSE(iscursorext(e)) << e;
}

TEST(ImageFormatTable, AddressKindsAndTheirLinks) {
    struct addresscase {
        const char* text;
        int kind;
        const char* link;
    };
    const addresscase cases[] = {
        {"", 0, ""},
        {"word", 0, "word"},
        {"C:\\", 2, "C:\\"},
        {"C:\\data\\file.txt", 1, "C:\\data\\file.txt"},
        {"\\\\server\\share", 3, "\\\\server\\share"},
        {"\\\\server\\share\\", 4, "\\\\server\\share\\"},
        {"mailto:someone", 6, "mailto:someone"},
        {"MAILTO:someone", 6, "MAILTO:someone"},
        {"http://x", 5, "http://x"},
        {"https://secure.example", 9, "https://secure.example"},
        {"ftp://files", 8, "ftp://files"},
        {"ftp.example.org", 8, "ftp://ftp.example.org"},
        {"www.example.org", 5, "http://www.example.org"},
        {"name@example.org", 6, "mailto:name@example.org"},
        {"example.org/a@b", 5, "http://example.org/a@b"},
        {"192.168.1.20", 7, "http://192.168.1.20"},
        {"10.0.0.1.5/page", 7, "http://10.0.0.1.5/page"},
        {"192.168.01.20", 5, "http://192.168.01.20"},
        {"1a.2.3.4", 5, "http://1a.2.3.4"},
        {"1.2.3", 5, "http://1.2.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addresskind(c.text), c.kind) << c.text;
        std::string link;
        linkaddress(c.text, link);
        EXPECT_EQ(link, c.link) << c.text;
    }
}

TEST(ImageFormatTable, WebContactsAreAddressesWithoutASingleAt) {
    struct contactcase {
        const char* text;
        bool web;
    };
    for (const auto& c : {contactcase{"mailto:me@example.org", false},
                          {"me@example.org", false},
                          {"a@b@example.org", true},
                          {"example.org/path", true},
                          {"http://mailto:me@x", false},
                          {"folder\\name", true},
                          {"example.org", true}}) {
        EXPECT_EQ(iswebcontact(c.text), c.web) << c.text;
    }
}

} // namespace
} // namespace tolvex
