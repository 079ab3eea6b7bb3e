/*
 * Checks the tmimes table in both directions, from extension to type and from type to extension.
 * It starts with the built-in list, which clear empties, loadlist replaces with "extension=type"
 * lines and reset brings back.
 */
#include "net/http/mimes.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tmimes, TypesByExtensionWithTheBuiltInList) {
    tmimes mimes;
    // A name with a single slash or backslash is taken as a type already and returned as it is;
    // "a/b/c" has two and counts as unknown. The fallback "x/y" is not used, since html is listed.
    struct {
        std::string name, fallback, type;
    } cases[] = {
        {"", "", "text/plain"},
        {"a/b", "", "a/b"},
        {"a\\b", "", "a\\b"},
        {"a/b/c", "", "application/octet-stream"},
        {"jpg", "", "image/jpeg"},
        {"JPG", "", "image/jpeg"},
        {"z", "", "application/x-compress"},
        {"zzz", "", "application/octet-stream"},
        {"html", "x/y", "text/html"},
        {"m3u", "", "audio/x-mpegurl"},
        {"<notfound>", "", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mimes.typeof(c.name, c.fallback), c.type) << c.name;
    // The extension by type is the last one listed for it.
    EXPECT_EQ(mimes.extensionof("image/jpeg"), "pjp");
    EXPECT_EQ(mimes.extensionof("text/plain"), "text");
    EXPECT_EQ(mimes.extensionof("video/quicktime"), "movv");
}

TEST(tmimes, OwnListsReplaceTheTableAndFallBackToTheDefault) {
    tmimes mimes;
    mimes.clear();
    // With an empty table the caller's fallback is used, or text/html when that is empty too.
    EXPECT_EQ(mimes.typeof("jpg", "image/x"), "image/x");
    EXPECT_EQ(mimes.typeof("jpg", ""), "text/html");
    mimes.loadlist("foo=application/foo\r\nbare\r\n=empty/ext\r\n\r\n<notfound>=x/unknown");
    EXPECT_EQ(mimes.typeof("FOO", ""), "application/foo");
    EXPECT_EQ(mimes.typeof("bare", "d/d"), "d/d");
    EXPECT_EQ(mimes.typeof("other", ""), "x/unknown");
    EXPECT_EQ(mimes.extensionof("empty/ext"), "<none>");
    mimes.reset();
    EXPECT_EQ(mimes.typeof("gif", ""), "image/gif");
    std::string list;
    tmimes::defaultlist(list);
    EXPECT_TRUE(list.starts_with("<none>=text/plain\r\n<notfound>=application/octet-stream\r\ngz=")) << list;
    EXPECT_TRUE(list.ends_with("\r\nmid=audio/x-midi\r\nm3u=audio/x-mpegurl")) << list;
}

} // namespace
} // namespace tolvex
