// An open pop-up menu on screen, row by row, against pictures drawn here with the canvas, the
// framework picture and the caption painter.
#include "core/general/colors.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/regions/windowshape.h"
#include "platform/gfx/canvas.h"
#include "platform/win/headless.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

constexpr const char* icon = "T2A00E00)3000fOrPl()~000GL5GgQ1fgPagMLggQfggbggMggQfggbggMggQKLL0000#";

class PopMenuPaint : public testing::popuptest {};

// The row as the menu should show it: the background, the icon at the left and the caption
// and shortcut in the row's two tab columns after the icon column.
plat::bitmap expectedrow(tvirtualmenuitem* row, const std::string& caption, const std::string& picture, bool hovered,
                         bool disabled) {
    plat::bitmap b(row->width, row->height);
    plat::canvas canvas(b);
    const colorset& set = standardcolors;
    canvas.brush.color = disabled ? set.disable : hovered ? set.hover : set.background;
    canvas.fillrect({0, 0, row->width, row->height});
    canvas.font.name = set.fontname;
    canvas.font.size = set.fontmap->font.size;
    canvas.font.color = disabled ? set.fontdisable : set.font;
    canvas.font.style = hovered ? plat::fsunderline : 0;
    if (!picture.empty()) {
        tvirtualbitmapanimated pic;
        pic.defaulttransparent = 1; // a row's icon leaves its key colour out
        pic.setdata(picture);
        pic.draw(&canvas, {2, (row->height - pic.cellheight()) / 2, pic.cellwidth(), pic.cellheight()}, false, nullptr,
                 canvas.brush.color, canvas.font.color);
    }
    canvas.brush.style = plat::brushstyle::clear;
    paintcaptionrow(nullptr, row, &canvas, row->iconcolumn + 2, caption);
    return b;
}

TEST_F(PopMenuPaint, AnOpenMenuShowsItsRowsPixelByPixel) {
    std::string menu;
    const int copy = menus().additem(menu, "&Copy", icon, "", "ctrl+c", 1, true);
    const int save = menus().additem(menu, "Save &as", "", "", "", 2, true);
    menus().addsep(menu);
    const int gone = menus().additem(menu, "&Gone", "", "", "alt+g", 3, false);
    tpopmenu popup(owner.get());
    popup.setmenu(menu);
    struct shown {
        tvirtualmenuitem* row;
        std::string caption, picture;
        bool hovered, disabled;
    };
    std::vector<shown> rows;
    std::vector<int> differing, inked;
    int iconcolumn = 0, tabs = 0, separator = 0, separatorwidth = 0;
    during({[&] {
                tvirtualpage* page = popup.rowspage();
                for (int i = 0; i < page->children->count(); ++i)
                    if (auto* r = dynamic_cast<tvirtualmenuitem*>(page->children->item(i))) {
                        const bool c = r->tag == copy, s = r->tag == save;
                        rows.push_back({r,
                                        c   ? "&Copy\tCtrl+C"
                                        : s ? "Save &as\t"
                                            : "&Gone\tAlt+G",
                                        c ? icon : "", s, r->tag == gone});
                    }
                if (rows.size() != 3) return key(XK_Escape);
                const plat::point at = centre(rows[1].row);
                headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, at.x, at.y);
            },
            [&] {
                plat::win::flushpresents();
                const plat::bitmap& screen = headless::presented(*popup.handle());
                iconcolumn = rows[0].row->iconcolumn;
                tabs = rows[0].row->tabcount();
                // The rows live only while the menu shows: compare them now.
                for (const shown& s : rows) {
                    const plat::bitmap want = expectedrow(s.row, s.caption, s.picture, s.hovered, s.disabled);
                    const plat::rect r = s.row->formrect;
                    // Rows follow the rounded-corners setting: the page shows in their corners.
                    const auto shape = makeregion(0, 0, r.width(), r.height(), s.row->iscurved());
                    int d = 0, k = 0;
                    for (int y = 0; y < r.height(); ++y)
                        for (int x = 0; x < r.width(); ++x) {
                            if (!shape->contains(x, y)) continue;
                            d += screen.pixel(r.left + x, r.top + y) != want.pixel(x, y);
                            k += want.pixel(x, y) != want.pixel(0, 0);
                        }
                    differing.push_back(d);
                    inked.push_back(k);
                }
                // The separator: a line in the shaded border colour.
                tvirtualpage* page = popup.rowspage();
                for (int i = 0; i < page->children->count(); ++i) {
                    const tvirtualcontrol* c = page->children->item(i);
                    if (c->height != 1 || dynamic_cast<const tvirtualmenuitem*>(c) != nullptr) continue;
                    const plat::rect r = c->formrect;
                    for (int x = r.left + 5; x < r.right - 5; ++x)
                        separator += screen.pixel(x, r.top) == shiftcolor(standardcolors.border, 20);
                    separatorwidth = r.width() - 10;
                }
                key(XK_Escape);
            }},
           [&] { return popup.popupatcursor(owner.get()); });
    EXPECT_GT(separatorwidth, 0);
    EXPECT_EQ(separator, separatorwidth);
    ASSERT_EQ(rows.size(), 3u);
    // Every row has the icon column of the widest icon and the same two tab columns.
    EXPECT_GT(iconcolumn, 0);
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(differing, (std::vector<int>{0, 0, 0}));
    for (int k : inked)
        EXPECT_GT(k, 20); // the pictures hold text
}

} // namespace
} // namespace tolvex
