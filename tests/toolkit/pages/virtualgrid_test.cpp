/*
 * Checks two layout sums of tvirtualgrid: how far a caption pushes the children to the right, and
 * how the grid's height follows from its children. Positions and sizes are read after
 * showandarrange, since a changed property reaches them through the layout.
 */
#include "toolkit/pages/virtualgrid.h"

#include <gtest/gtest.h>

#include "core/services/shellservices.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualGrid : public testing::pagetest {};

TEST_F(VirtualGrid, ACaptionIndentsTheChildrenByItsBoldWidth) {
    auto* grid = dynamic_cast<tvirtualgrid*>(add("grid"));
    tvirtualcontrol* first = grid->addchild("button", "One", {}, placeleft);
    showandarrange();
    EXPECT_EQ(first->left, grid->childmargin);

    grid->setcaption("Volume");
    showandarrange();
    const int bold =
        tmisc::textwidth(standardcolors.fontname, tvirtualcontrol::standardtextheight(), plat::fsbold, "Volume");
    ASSERT_GT(bold, 0);
    // Makes sure the bold text really is wider, as otherwise the next check would also pass for an
    // indent taken from the normal font.
    EXPECT_GT(bold, tmisc::textwidth(standardcolors.fontname, tvirtualcontrol::standardtextheight(), 0, "Volume"));
    EXPECT_EQ(grid->captionindent(), bold + 5);
    EXPECT_EQ(first->left, bold + 5 + grid->childmargin);

    grid->captioncolumn = 0;
    EXPECT_EQ(grid->captionindent(), 0);
}

TEST_F(VirtualGrid, ItsHeightFollowsItsChildren) {
    auto* grid = dynamic_cast<tvirtualgrid*>(add("grid"));
    showandarrange();
    EXPECT_EQ(grid->preferredheight(), 2 + 2 * grid->border + 4); // no children: 4 pixels
    tvirtualcontrol* tall = grid->addchild("panel", "", {}, placeleft);
    // With this mode the panel keeps the height set on the next line.
    tall->heightmode = 1;
    tall->height = 50;
    showandarrange();
    EXPECT_EQ(tall->margin, 2);
    EXPECT_EQ(grid->height, 2 + 2 * grid->border + tall->top + 50);
    // The 2 in the earlier sums goes away with the margin, leaving only the borders and the 50
    // pixels of the child.
    grid->childmargin = -4; // counts as 0
    showandarrange();
    EXPECT_EQ(tall->margin, 0);
    EXPECT_EQ(grid->height, 2 * grid->border + 50);

    auto* loose = tvirtualcontrol::create<tvirtualgrid>(form.get());
    EXPECT_EQ(loose->contentheight(), 0);
    tvirtualcontrol::freecontrol(reinterpret_cast<tvirtualcontrol*&>(loose));
}

} // namespace
} // namespace tolvex
