/*
 * Checks how tcustomcolors reads its file, merges changes into it and turns the cells into palette
 * text and back. Each test gets an empty temporary drive from the fixture. Saving takes one flag
 * per cell and the page, and only flagged cells are meant to reach the file, which is what lets
 * two instances share it.
 */
#include "toolkit/dialogs/customcolors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/sys/files.h"
#include "tests/support/processstate.h"
#include "tests/toolkit/dialogs/customcolorsplace.h"

namespace tolvex {
namespace {

class CustomColors : public frameworktest, public testing::customcolorsplace {
protected:
    void SetUp() override { makeplace(); }
    void TearDown() override { removeplace(); }
    static void write(const std::string& text) { writefile(text); }
    static std::string content() { return readfile(); }
    // Flags a single cell as changed. The braces start the array with all flags false, and the
    // cell must be from 0 to cellcount - 1.
    static std::array<bool, tcustomcolors::cellcount> only(int cell) {
        std::array<bool, tcustomcolors::cellcount> changed{};
        changed[static_cast<size_t>(cell)] = true;
        return changed;
    }
};

TEST_F(CustomColors, AMissingFileGivesWhiteCellsAndTheStaticPage) {
    tcustomcolors colors;
    // The cell and the page start with other values, so the checks below prove that a failed read
    // still resets both.
    colors.cells[4] = 7;
    colors.page = 1;
    EXPECT_FALSE(colors.read());
    for (tcolor c : colors.cells)
        EXPECT_EQ(c, clwhite);
    EXPECT_EQ(colors.page, 0);
    EXPECT_FALSE(colors.save({}, 0)); // nothing changed: nothing written
    EXPECT_FALSE(plat::sys::fileexists(tcustomcolors::filename()));
}

TEST_F(CustomColors, AFileWithOneCellColoursOnlyThatCell) {
    std::filesystem::create_directories(native + "/data");
    tcustomcolors saved;
    saved.cells[3] = plat::rgb(255, 0, 0);
    ASSERT_TRUE(saved.save(only(3), 1));
    // White cells get no line of their own, and a cell without a line reads back as white.
    EXPECT_EQ(content(), "col3: 255\r\npage: 1\r\n");

    tcustomcolors colors;
    ASSERT_TRUE(colors.read());
    EXPECT_EQ(colors.cells[3], plat::rgb(255, 0, 0));
    EXPECT_EQ(colors.cells[2], clwhite);
    EXPECT_EQ(colors.cells[59], clwhite);
    EXPECT_EQ(colors.page, 1);
}

TEST_F(CustomColors, SavingWithoutChangesLeavesTheFilesBytes) {
    // The junk line would be lost if the file were written anew, so finding it again shows that
    // nothing was saved.
    write("junk line\r\ncol3: 255\r\npage: 1\r\n");
    tcustomcolors colors;
    ASSERT_TRUE(colors.read());
    EXPECT_EQ(colors.cells[3], 255);
    EXPECT_FALSE(colors.save({}, 1));
    EXPECT_EQ(content(), "junk line\r\ncol3: 255\r\npage: 1\r\n");
}

TEST_F(CustomColors, TwoRunsOverOneFileKeepBothChanges) {
    tcustomcolors first, second;
    // Both read before either one saves, so neither knows of the other's change. The page is not
    // merged like the cells: the later save wins, here with 1.
    first.read();
    second.read();
    first.cells[1] = 111;
    ASSERT_TRUE(first.save(only(1), 0));
    second.cells[2] = 222; // its cell 1 is still white here, but unchanged
    ASSERT_TRUE(second.save(only(2), 1));
    tcustomcolors merged;
    ASSERT_TRUE(merged.read());
    EXPECT_EQ(merged.cells[1], 111);
    EXPECT_EQ(merged.cells[2], 222);
    EXPECT_EQ(merged.page, 1);
}

TEST_F(CustomColors, PalettesTravelAsNumberedLines) {
    tcustomcolors colors;
    colors.cells[0] = 0;
    colors.cells[1] = plat::rgb(1, 2, 3);
    const std::string text = colors.palettetext();
    // The first 26 characters are 9 for cell 0, 14 for cell 1 and the start of the next line.
    EXPECT_EQ(text.substr(0, 26), "COL0: 0\r\nCOL1: 197121\r\nCOL");
    EXPECT_EQ(text.substr(text.size() - 17), "COL59: 16777215\r\n");

    struct row {
        const char* text;
        int cell;
        tcolor expected;
    } rows[] = {
        {"COL5: 255", 5, 255},
        {"COL5: 255\r\nnonsense\r\nCOL99: 5\r\n", 5, 255},
        {"col7: 9", 7, 9},
        {"COL5: x", 5, 0},
    };
    // Names match in either case. A value that is no number still counts for its cell and gives 0,
    // which is black, while lines that name no existing cell change nothing.
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        tcustomcolors pasted;
        pasted.readpalette(r.text);
        for (int i = 0; i < tcustomcolors::cellcount; ++i)
            EXPECT_EQ(pasted.cells[static_cast<size_t>(i)], i == r.cell ? r.expected : clwhite) << i;
    }
}

} // namespace
} // namespace tolvex
