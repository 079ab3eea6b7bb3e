/*
 * Drives the cursor chooser through its click: the faked file dialog hands back a path, the file's
 * bytes go into the store slot of that cursor kind, and the tick glyph shows whether a custom
 * cursor is set. Files are written under a temporary root that the toolkit sees as drive C.
 * Refused files must leave the slot as it was.
 */
#include "toolkit/controls/virtualmousecursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/services/filedialogs.h"
#include "platform/win/headless.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/cursors.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualMouseCursor : public testing::pagetest {
protected:
    const testsupport::temporaryroot temp;
    // Initialised from temp, so it has to stay declared after it.
    const std::string native = temp.path();

    void SetUp() override {
        testing::pagetest::SetUp();
        headless::clearmessageboxes();
    }
    void TearDown() override {
        setfiledialoganswer(nullptr);
        testing::pagetest::TearDown();
    }
    // The dialog answers with this file.
    void choose(const std::string& name) {
        // The name is captured by value because the dialog asks for it later, during the click,
        // when the argument may be gone.
        setfiledialoganswer([name](bool, const std::string&, std::string& path) {
            path = "C:\\" + name;
            return true;
        });
    }
    tvirtualmousecursor* chooser(uint8_t kind) {
        auto* c = dynamic_cast<tvirtualmousecursor*>(add("cursor"));
        c->setcursor(kind);
        return c;
    }
};

TEST_F(VirtualMouseCursor, EachKindHasItsSlotExceptTemp) {
    struct row {
        uint8_t kind;
        int slot;
        const char* caption;
    };
    for (const row& r : {row{0, 400, "Arrow"}, row{6, 406, "Cross"}, row{7, -1, "Temp"}}) {
        SCOPED_TRACE(r.kind);
        tvirtualmousecursor* c = chooser(r.kind);
        EXPECT_EQ(c->sysptr, r.slot);
        EXPECT_EQ(c->cursorkind, r.kind);
        EXPECT_EQ(c->caption(), r.caption);
        EXPECT_FALSE(c->iscustom());
        EXPECT_EQ(c->glyphtext, tvirtualtick::uncheckedglyph);
    }
    tvirtualmousecursor* temp = chooser(7);
    // Kind 7 has slot -1, so even with data present it does not count as custom.
    temp->cursordata = "anything";
    EXPECT_FALSE(temp->iscustom());
}

TEST_F(VirtualMouseCursor, AChosenFileBecomesTheSlotsCursor) {
    // The length is given because the string contains zero bytes, at which a plain C string would
    // end. The stream is a temporary, so the file is flushed and closed by the end of this
    // statement, before the click reads it.
    std::ofstream(native + "/hand.cur", std::ios::binary) << std::string("\0\0\2\0", 4) << "cursor bytes";
    tvirtualmousecursor* c = chooser(1);
    choose("hand.cur");
    c->click();
    EXPECT_TRUE(c->iscustom());
    EXPECT_EQ(c->glyphtext, tvirtualtick::checkedglyph);
    EXPECT_EQ(store->gettext(401), std::string("\0\0\2\0", 4) + "cursor bytes");
    EXPECT_TRUE(headless::messageboxes().empty());
    // With a custom cursor the click asks first; the question is cancelled, so it stays.
    testing::answering({testing::press(2)}, [&] {
        c->click();
        return 0;
    });
    EXPECT_TRUE(c->iscustom());
}

TEST_F(VirtualMouseCursor, AFileOverTheCapKeepsTheDefault) {
    // The comma expression creates the empty file first and then yields its path for the resize to
    // 52,428,800 bytes.
    std::filesystem::resize_file((std::ofstream(native + "/huge.cur"), native + "/huge.cur"), 50 * 1024 * 1024);
    tvirtualmousecursor* c = chooser(2);
    const std::string before = store->gettext(402);
    const int32_t changes = store->changecounter;
    choose("huge.cur");
    std::vector<testing::messagerecord> shown;
    testing::answering({testing::acknowledge(shown)}, [&] {
        c->click();
        return 0;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Capacity reached");
    EXPECT_FALSE(c->iscustom());
    EXPECT_EQ(c->cursordata, store->getdefault(402));
    EXPECT_EQ(store->gettext(402), before);
    EXPECT_EQ(store->changecounter, changes);

    // A file that cannot be found also brings up a message; shown keeps the earlier one, hence
    // two.
    choose("missing.cur");
    testing::answering({testing::acknowledge(shown)}, [&] {
        c->click();
        return 0;
    });
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(c->iscustom());
}

} // namespace
} // namespace tolvex
