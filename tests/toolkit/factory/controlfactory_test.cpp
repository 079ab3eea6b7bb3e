/*
 * Checks the factory that turns a keyword, a caption and a text into a control on a page. The
 * tests make controls through the form or the page and then examine the returned control, the
 * children the page gained, the slots declared in the store and the message boxes shown. Order
 * matters because the form remembers its current title and its page set: a title changes where
 * later links and glyphs go, and a page set receives the help tab. programstate is shared too, and
 * leaves 0 when a keyword fails.
 */
#include "toolkit/factory/controlfactory.h"

#include <gtest/gtest.h>

#include <set>
#include <typeindex>

#include "audio/pages/virtualalertaudio.h"
#include "clock/controls/alarmbasic.h"
#include "clock/controls/settime.h"
#include "clock/controls/virtualhelp.h"
#include "core/general/textcodecs.h"
#include "core/startup/programvalues.h"
#include "net/pages/virtualpanelserver.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "tests/toolkit/factory/settingspage.h"
#include "toolkit/controls/simplepanels.h"
#include "toolkit/controls/systembuttons.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualchart.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualmousecursor.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/controls/virtualprogress.h"
#include "toolkit/controls/virtualrows.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagescroll.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"
#include "toolkit/text/virtualtext.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

// Image data that decodes, used wherever a test needs a control with a real glyph.
constexpr const char* tickglyph = tvirtualtick::checkedglyph;

class ControlFactory : public testing::pagetest {
protected:
    // A fresh page on the root to make controls in, with no current title.
    tvirtualcontrol* freshpage() {
        // A title left from an earlier page would otherwise adopt the links and glyphs made next.
        form->titlecontrol = nullptr;
        return add("page", "", "", root());
    }
    // Measures a caption with the font map of the standard colours, so that button widths can be
    // checked as sums without fixed pixel counts for the text.
    int width(const std::string& text) {
        return tfontmap::captionwidth(standardcolors.fontmap, text, '&', 1, static_cast<int>(text.size()));
    }
};

TEST_F(ControlFactory, EveryKeywordMakesItsClassAndSplitsItsCaptionLabel) {
    struct row {
        const char* keyword;
        std::type_index type;
        bool labelled;       // a caption label comes first
        std::string caption; // the control's own caption afterwards
    };
    // A labelled row with an empty caption has handed "Cap" to its label; glyph, scrollbar, paint,
    // capture and settime show it in both places. Rows with neither a label nor a caption, such as
    // sep and barlet, drop it. Keyword case does not matter, as PAGES shows, but the trailing
    // underscore of pages_ does.
    const row rows[] = {
        {"page", typeid(tvirtualpage), true, ""},
        {"PAGES", typeid(tvirtualpages), true, ""},
        {"pages_", typeid(tvirtualpages), false, "Cap"},
        {"pagescroll", typeid(tvirtualpagescroll), false, "Cap"},
        {"pagevsplit", typeid(tvirtualpagevsplit), true, ""},
        {"pagehsplit", typeid(tvirtualpagevsplit), true, ""},
        {"panel", typeid(tvirtualpanel), true, ""},
        {"barlet", typeid(tvirtualpage), false, ""},
        {"grid", typeid(tvirtualgrid), true, ""},
        {"titlegrid", typeid(tvirtualgrid), false, "Cap"},
        {"control", typeid(tvirtualcontrol), true, ""},
        {"head", typeid(tvirtualhead), false, "Cap"},
        {"header", typeid(tvirtualheader), false, "Cap"},
        {"help", typeid(tvirtualhelp), false, "Cap"},
        {"label", typeid(tvirtuallabelb), false, "Cap"},
        {"labelsmall", typeid(tvirtuallabelb), false, "Cap"},
        {"labellink", typeid(tvirtuallink), false, "Cap"},
        {"title", typeid(tvirtualtitleb), false, "Cap"},
        {"titlesmall", typeid(tvirtualtitleb), false, "Cap"},
        {"button", typeid(tvirtualbutton), false, "Cap"},
        {"toolbut", typeid(tvirtualbutton), false, "Cap"},
        {"tick", typeid(tvirtualtick), false, "Cap"},
        {"link", typeid(tvirtuallink), false, "Cap"},
        {"llink", typeid(tvirtuallink), false, "Cap"},
        {"glyph", typeid(tvirtualglyph), true, "Cap"},
        {"sep", typeid(tvirtualsep), false, ""},
        {"vsep", typeid(tvirtualsep), false, ""},
        {"flash", typeid(tvirtualflash), true, ""},
        {"scrollbar", typeid(tvirtualscrollbar), true, "Cap"},
        {"sb-apply", typeid(tvirtualsystembutton), false, "Apply"},
        {"sl-exit", typeid(tvirtualsystemlink), false, "Exit"},
        {"progress", typeid(tvirtualprogress), true, ""},
        {"chart", typeid(tvirtualchart), true, ""},
        {"paint", typeid(tvirtualpaint), true, "Cap"},
        {"capture", typeid(tvirtualcapture), true, "Cap"},
        {"cursor", typeid(tvirtualmousecursor), true, ""},
        {"menuitem", typeid(tvirtualmenuitem), false, "Cap"},
        {"sysinfo", typeid(tvirtualsysinfo), false, ""},
        {"schemes", typeid(tvirtualschemes), true, ""},
        {"animationviewer", typeid(tvirtualanimationviewer), false, "Cap"},
        {"filelist", typeid(tvirtualfilelist), false, "Cap"},
        {"contacts", typeid(tvirtualcontacts), false, "Cap"},
        {"tile", typeid(tvirtualtile), false, "Cap"},
        {"panelserver", typeid(tvirtualpanelserver), false, "Cap"},
        // The pickers show their placeholder while no value is chosen.
        {"path", typeid(tvirtualpath), true, captiontext("< no folder specified >")},
        {"texture", typeid(tvirtualtexture), true, captiontext("(none)")},
        {"file", typeid(tvirtualfile), true, escapemarkup("Browse for file...")},
        {"settime", typeid(tsettime), true, "Cap"},
        {"color", typeid(tvirtualcolor), false, "Cap"},
        {"rows", typeid(tvirtualrows), true, ""},
        {"nav", typeid(tvirtualnav), false, "Cap"},
        {"edit", typeid(tvirtualedit), true, ""},
        {"password", typeid(tvirtualpassword), true, ""},
        {"text", typeid(tvirtualtext), true, ""},
        {"textwrap", typeid(tvirtualtextwrap), true, ""},
        {"droplist", typeid(tvirtualdroplist), true, ""},
        {"fonts", typeid(tvirtualdroplist), true, ""},
        {"fontsize", typeid(tvirtualdroplist), true, ""},
        {"dropliststatic", typeid(tvirtualdropliststatic), true, "0. "}, // numbered, no choices
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keyword);
        // A new page for each row keeps the child count exact, and clearing the title keeps the
        // link rows from landing in the control made by an earlier title row.
        tvirtualcontrol* page = freshpage();
        tvirtualcontrol* c = add(r.keyword, "Cap", "", page, placeleft);
        ASSERT_NE(c, nullptr);
        // The exact class is compared, since a cast would also accept a derived one.
        EXPECT_EQ(std::type_index(typeid(*c)), r.type);
        EXPECT_EQ(c->caption(), r.caption);
        EXPECT_EQ(c->parent, page);
        EXPECT_EQ(c->placement, placeleft);
        EXPECT_TRUE(c->visible && c->enabled && !c->detached);
        ASSERT_EQ(page->children->count(), r.labelled ? 2 : 1);
        if (r.labelled) {
            // The label is made before the control, so it is child 0 and the control child 1.
            auto* label = dynamic_cast<tvirtuallabelb*>(page->children->item(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->caption(), "Cap");
            EXPECT_EQ(label->topgap, 0); // the only child when it was made
        }
    }
    // A prefix of sb- is enough, in either case: an unknown ending still makes a button, the exit
    // one.
    EXPECT_TRUE(isfactorykeyword("Sb-Whatever"));
    EXPECT_FALSE(isfactorykeyword("bogus"));
}

TEST_F(ControlFactory, ACaptionLabelAfterOtherChildrenGetsATopGap) {
    tvirtualcontrol* page = freshpage();
    add("button", "First", "", page);
    add("panel", "Second", "", page);
    // The button keeps its caption and the panel gives its own to a label, so the children are
    // button, label, panel.
    ASSERT_EQ(page->children->count(), 3);
    EXPECT_EQ(page->children->item(1)->topgap, 3);
    EXPECT_EQ(page->children->item(1)->caption(), "Second");
}

TEST_F(ControlFactory, TextAndChoiceKeywordsTakeTheirTextsAndChoices) {
    tvirtualcontrol* page = freshpage();
    auto* sizes = dynamic_cast<tvirtualdroplist*>(add("fontsize", "", "", page));
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->choices.size(), 18u);
    EXPECT_EQ(sizes->choices.front(), "6");
    EXPECT_EQ(sizes->choices.back(), "72");
    auto* fonts = dynamic_cast<tvirtualdroplist*>(add("fonts", "", "", page));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->rownumbers, 1);
    EXPECT_EQ(fontsslot, nullptr); // the fonts are listed on the first read, not at creation
    // getitems is the first read: it creates the shared font list that fontsslot points to.
    const std::string names = fonts->getitems();
    ASSERT_NE(fontsslot, nullptr);
    EXPECT_EQ(getfonts()->source, tfonts::fromboth);
    EXPECT_EQ(names, getfonts()->fontnames());
    auto* choices = dynamic_cast<tvirtualdroplist*>(add("droplist", "Size", ",8,12,16,", page));
    // The leading comma adds no empty choice either, so three choices remain.
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->getitems(), "8\r\n12\r\n16\r\n"); // a last separator adds no choice
    auto* view = dynamic_cast<tvirtualtextwrap*>(add("textwrap", "", "a\r\nb", page));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gettext(), "a\r\nb\r\n");
    EXPECT_EQ(view->height, 200);
    // A password bound to a slot declared as text keeps it as a secret.
    EXPECT_NE(form->newcontrol("password", "", "", "", placeleft, page, {}, 905, tvirtualstorage::typetext), nullptr);
    EXPECT_EQ(store->slottype(905), tvirtualstorage::typesecret);
    // An edit declared the same way stays text, so the change to a secret comes from the password
    // keyword.
    EXPECT_NE(form->newcontrol("edit", "", "", "", placeleft, page, {}, 906, tvirtualstorage::typetext), nullptr);
    EXPECT_EQ(store->slottype(906), tvirtualstorage::typetext);
}

TEST_F(ControlFactory, KeywordsApplyTheirOwnSettings) {
    tvirtualcontrol* page = freshpage();

    auto* plainbutton = dynamic_cast<tvirtualbutton*>(add("button", "&Open", "", page));
    EXPECT_EQ(plainbutton->glyphstyle, glyphcentred);
    EXPECT_EQ(plainbutton->extrawidth, 20);
    // Without a glyph the width is the caption, both borders, 6 and the extra 20; a border of 2,
    // say, would add 30 pixels to the caption.
    EXPECT_EQ(plainbutton->contentwidth(), width("&Open") + 2 * plainbutton->border + 6 + 20);
    EXPECT_EQ(plainbutton->acceleratorletter, 'O');
    EXPECT_EQ(plainbutton->presskey, 13);

    auto* glyphbutton = dynamic_cast<tvirtualbutton*>(add("button", "Go", tickglyph, page));
    ASSERT_TRUE(glyphbutton->hasglyph());
    EXPECT_EQ(glyphbutton->glyphstyle, glyphleft);
    // With a glyph, a fixed 16 pixels (2 + 2 + 6 + 6) are added to caption and picture, and the
    // extra 20 of a plain button is not part of the sum.
    EXPECT_EQ(glyphbutton->contentwidth(), width("Go") + glyphbutton->glyphwidth() + 2 + 2 + 6 + 6);

    // Data that gives no glyph is no failure: the button is still made and gets the extra width of
    // a plain one.
    auto* undecodable = dynamic_cast<tvirtualbutton*>(add("button", "Go", "T1zz", page));
    EXPECT_FALSE(undecodable->hasglyph());
    EXPECT_EQ(undecodable->extrawidth, 20);

    auto* tool = dynamic_cast<tvirtualbutton*>(add("toolbut", "", tickglyph, page));
    EXPECT_EQ(tool->glyphstyle, glyphabove);
    EXPECT_TRUE(tool->hasglyph());

    // sep is fixed at one pixel of height; vsep is the same class turned to one pixel of width,
    // with a gap of 3 after it.
    tvirtualcontrol* sep = add("sep", "x", "", page);
    EXPECT_EQ(sep->heightmode, 1);
    EXPECT_EQ(sep->height, 1);
    EXPECT_EQ(sep->border, 0);
    EXPECT_EQ(sep->interaction, 0);
    tvirtualcontrol* vsep = add("vsep", "", "", page);
    EXPECT_EQ(vsep->heightmode, 3);
    EXPECT_EQ(vsep->widthmode, 1);
    EXPECT_EQ(vsep->width, 1);
    EXPECT_EQ(vsep->gapafter, 3);

    // barlet makes an ordinary tvirtualpage, so what sets it apart is these values and colours of
    // its own.
    tvirtualcontrol* barlet = add("barlet", "x", "", page);
    EXPECT_EQ(barlet->border, 0);
    EXPECT_FALSE(barlet->isstandardcolors());
    EXPECT_EQ(barlet->widthmode, 5);
    EXPECT_EQ(barlet->heightmode, 3);
    EXPECT_EQ(barlet->filllowestchild, 0);

    // Both split keywords make one class, and sidebyside tells them apart.
    auto* split = dynamic_cast<tvirtualpagevsplit*>(add("pagehsplit", "", "", page));
    EXPECT_EQ(split->sidebyside, 1);
    EXPECT_EQ(dynamic_cast<tvirtualpagevsplit*>(add("pagevsplit", "", "", page))->sidebyside, 0);

    EXPECT_FALSE(add("help", "", "", page)->isstandardcolors());
    // Without image data title and titlesmall make a tvirtualtitleb; this cast works because that
    // class derives from tvirtualtitle.
    EXPECT_EQ(dynamic_cast<tvirtualtitle*>(add("titlesmall", "T", "", page))->heightmode, 3);
    EXPECT_EQ(dynamic_cast<tvirtualtitle*>(add("title", "T", "", page))->heightmode, 7);
    EXPECT_EQ(add("labellink", "L", "", page)->heightmode, 2);

    // Image data makes the picture classes.
    tvirtualcontrol* picturelabel = add("label", "L", tickglyph, page);
    EXPECT_EQ(std::type_index(typeid(*picturelabel)), std::type_index(typeid(tvirtuallabel)));
    EXPECT_TRUE(dynamic_cast<tvirtuallabel*>(picturelabel)->hasglyph());
    tvirtualcontrol* picturetitle = add("title", "T", tickglyph, page);
    // A cast could not tell the two title classes apart, because the one without a picture passes
    // for a tvirtualtitle as well.
    EXPECT_EQ(std::type_index(typeid(*picturetitle)), std::type_index(typeid(tvirtualtitle)));
}

TEST_F(ControlFactory, SystemKeywordsPickTheirKinds) {
    struct row {
        const char* keyword;
        int kind;
        const char* caption;
        const char* hint;
    };
    // Keywords match in either case, and an unknown or empty ending falls back to exit. Caption
    // and hint come from the kind, which is why the test passes "ignored".
    const row rows[] = {
        {"sb-apply", systemapply, "Apply", "Implement all changes"},
        {"SB-Defaults", systemdefaults, "Defaults", "Restore Program defaults"},
        {"sb-defaultappearance", systemdefaultappearance, "Default Appearance", "Restore default appearance settings"},
        {"sb-xyz", systemexit, "Exit", "Shutdown program"},
        {"sb-", systemexit, "Exit", "Shutdown program"},
    };
    tvirtualcontrol* page = freshpage();
    for (const row& r : rows) {
        SCOPED_TRACE(r.keyword);
        auto* button = dynamic_cast<tvirtualsystembutton*>(add(r.keyword, "ignored", "", page));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->kind, r.kind);
        EXPECT_EQ(button->caption(), r.caption);
        EXPECT_EQ(button->hinttext, r.hint);
        EXPECT_TRUE(button->hasglyph());
        EXPECT_EQ(button->glyphstyle, glyphcentred);
        EXPECT_EQ(button->gapafter, 5);
        EXPECT_EQ(button->extrawidth, 6);
        // keyword + 3 steps over "sb-", so "sb-apply" becomes "sl-apply" and the bare "sb-"
        // becomes "sl-", with the pointer resting on the terminating zero.
        auto* link = dynamic_cast<tvirtualsystemlink*>(add(std::string("sl-") + (r.keyword + 3), "", "", page));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->kind, r.kind);
        EXPECT_EQ(link->caption(), r.caption);
    }
}

TEST_F(ControlFactory, LinksAndGlyphsJoinTheCurrentTitle) {
    tvirtualcontrol* page = freshpage();
    int clicks = 0;
    // freshpage cleared the current title, so this link stays on the page it was given.
    auto* loose = form->addcontrol("link", "loose", "", "", placeleft, page, testing::counter(clicks));
    EXPECT_EQ(loose->parent, page);

    tvirtualcontrol* title = add("title", "Heading", "", page);
    EXPECT_EQ(form->titlecontrol, title);
    // The call names page and placeleft, but the current title takes the link over and places it
    // at its right.
    tvirtualcontrol* link =
        form->addcontrol("link", "more", "", "Show more", placeleft, page, testing::counter(clicks));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->parent, title);
    EXPECT_EQ(link->placement, placeright);
    EXPECT_EQ(link->gapafter, 2);
    EXPECT_EQ(link->hinttext, "Show more");
    // Addresses are compared: the link shares the title's colours and holds no copy.
    EXPECT_EQ(link->colors, title->colors);
    link->onclick(link);
    EXPECT_EQ(clicks, 1);

    tvirtualcontrol* glyph = add("glyph", "", tickglyph, page);
    EXPECT_EQ(glyph->parent, title);
    EXPECT_EQ(glyph->colors, &titlecolors);

    // A titlegrid becomes the current title in its turn, so the llink below joins the grid and no
    // longer the heading.
    tvirtualcontrol* grid = add("titlegrid", "Row", "", page);
    EXPECT_EQ(form->titlecontrol, grid);
    EXPECT_FALSE(grid->isstandardcolors());
    EXPECT_EQ(dynamic_cast<tvirtualgrid*>(grid)->childmargin, 0);
    EXPECT_EQ(grid->border, 1);
    EXPECT_EQ(grid->greydisabled, 0);
    EXPECT_EQ(add("llink", "x", "", page)->parent, grid);
}

TEST_F(ControlFactory, SettingsSlotsAreDeclaredWithTypeLimitsAndDefault) {
    tvirtualcontrol* page = freshpage();
    // One call makes the control, declares slot 700 and binds the two. The limits declared for the
    // slot become the scrollbar's range, and the default can be read from the slot before anything
    // is written to it.
    tvirtualcontrol* bar = page->addsettingchild("scrollbar", "Speed", tvirtualstorage::intlimits(5, 50), "20",
                                                 tvirtualstorage::typeint, 700, {}, placerow);
    ASSERT_NE(dynamic_cast<tvirtualscrollbar*>(bar), nullptr);
    EXPECT_EQ(bar->sysptr, 700);
    EXPECT_EQ(store->slottype(700), tvirtualstorage::typeint);
    EXPECT_EQ(store->getdefault(700), "20");
    EXPECT_EQ(store->getint(700), 20);
    EXPECT_EQ(dynamic_cast<tvirtualscrollbar*>(bar)->minimum, 5);
    EXPECT_EQ(dynamic_cast<tvirtualscrollbar*>(bar)->maximum, 50);
    EXPECT_EQ(bar->caption(), "Speed"); // a scrollbar keeps its caption beside its label

    tvirtualcontrol* tick = page->addsettingchild("tick", "On", "", "1", tvirtualstorage::typeflag, 701, {}, placerow);
    EXPECT_EQ(tick->sysptr, 701);
    // Broadcasting hands the stored values to the bound controls, so the tick shows its default of
    // "1" afterwards.
    store->broadcast();
    EXPECT_TRUE(dynamic_cast<tvirtualtick*>(tick)->checked());
}

TEST_F(ControlFactory, StarAndHiddenDeclareTheirSlot) {
    tvirtualcontrol* page = freshpage();
    int clicks = 0;
    // With a caption the star keyword makes a label that is itself bound to the slot, so no second
    // caption label appears and the page has one child.
    tvirtualcontrol* star = form->newcontrol("*", "Name", "", "The name", placerow, page, testing::counter(clicks), 600,
                                             tvirtualstorage::typetext, "anon", tvirtualstorage::lengthlimits(10));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(std::type_index(typeid(*star)), std::type_index(typeid(tvirtuallabelb)));
    EXPECT_EQ(page->children->count(), 1);
    EXPECT_EQ(star->caption(), "Name");
    EXPECT_EQ(star->hinttext, "The name");
    EXPECT_EQ(star->sysptr, 600);
    star->onclick(star);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(store->slottype(600), tvirtualstorage::typetext);
    EXPECT_EQ(store->gettext(600), "anon");

    struct row {
        const char* keyword;
        int slot;
    };
    // Without a caption the star makes no control, and hidden makes none either; the slot is
    // declared all the same.
    for (const row& r : {row{"*", 601}, row{"hidden", 602}, row{"HIDDEN", 603}}) {
        SCOPED_TRACE(r.keyword);
        headless::clearmessageboxes();
        EXPECT_EQ(form->newcontrol(r.keyword, "", "", "", placerow, page, {}, r.slot, tvirtualstorage::typeint, "7",
                                   tvirtualstorage::intlimits(0, 9)),
                  nullptr);
        EXPECT_EQ(store->slottype(r.slot), tvirtualstorage::typeint);
        EXPECT_EQ(store->getint(r.slot), 7);
        // An unknown keyword returns null as well; the absent message box and the unchanged
        // programstate show that this null is no failure.
        EXPECT_TRUE(headless::messageboxes().empty());
        EXPECT_EQ(programstate, 0);
    }
    EXPECT_EQ(page->children->count(), 1);
}

TEST_F(ControlFactory, ControlsThatTakeTheirSlotAreNotBound) {
    tvirtualcontrol* page = freshpage();
    // The alarm declares its own slot: an integer defaulting to 0, not the factory's "3".
    auto* alarm = dynamic_cast<talarmbasic*>(form->newcontrol("alarm", "Cap", "alarm text", "", placerow, page, {}, 750,
                                                              tvirtualstorage::typeflag, "3", ""));
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->sysptr, 750);
    // The text argument becomes the alarm's caption prefix, while the caption stays its own.
    EXPECT_EQ(alarm->captionprefix, "alarm text");
    EXPECT_EQ(alarm->caption(), "Cap");
    EXPECT_EQ(store->slottype(750), tvirtualstorage::typeint);
    EXPECT_EQ(store->getint(750), 0);
    // The sound chooser needs its slot (without one it says so): its caption goes to a label.
    const int before = page->children->count();
    auto* sound = dynamic_cast<tvirtualalertaudio*>(form->newcontrol("alertaudio3", "Cap", "sound", "", placerow, page,
                                                                     {}, 751, tvirtualstorage::typeint, "3", ""));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->sysptr, 751);
    ASSERT_EQ(page->children->count(), before + 2);
    EXPECT_EQ(page->children->item(before)->caption(), "Cap");
    EXPECT_EQ(page->children->item(before + 1), sound);
    // Controls read the same text argument in their own way: file as its filter, filelist as an
    // extension without the "*.", settime as a caption prefix.
    EXPECT_EQ(dynamic_cast<tvirtualfile*>(add("file", "", "Texts (txt)", page))->filter, "Texts (txt)");
    EXPECT_EQ(dynamic_cast<tvirtualfilelist*>(add("filelist", "", "*.txt", page))->extension, "txt");
    EXPECT_EQ(dynamic_cast<tsettime*>(add("settime", "", "12:00", page))->captionprefix, "12:00");
}

TEST_F(ControlFactory, CursorsMakesATitledGridOfTheSevenBoundKinds) {
    tvirtualcontrol* page = freshpage();
    int clicks = 0;
    // The keyword makes two children, a title and a grid, and returns the grid; the given
    // placement and click handler go to it.
    tvirtualcontrol* grid = form->addcontrol("cursors", "", "", "", placeleft, page, testing::counter(clicks));
    ASSERT_NE(dynamic_cast<tvirtualgrid*>(grid), nullptr);
    ASSERT_EQ(page->children->count(), 2);
    tvirtualcontrol* title = page->children->item(0);
    EXPECT_EQ(title->caption(), "Cursors");
    EXPECT_EQ(title->hinttext, "Customisable cursor set");
    EXPECT_EQ(title->topgap, 5);
    EXPECT_EQ(grid->placement, placeleft);
    EXPECT_EQ(grid->onclick, testing::counter(clicks));
    ASSERT_EQ(grid->children->count(), 7);
    // The position in the grid fixes the slot: the cursor at index 3 is bound to slot 403.
    for (int kind = 0; kind < 7; ++kind) {
        auto* cursor = dynamic_cast<tvirtualmousecursor*>(grid->children->item(kind));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->sysptr, 400 + kind);
        EXPECT_EQ(cursor->placement, placeleft);
    }
}

TEST_F(ControlFactory, ColorsMakesThreeTitledGridsOfBoundSwatches) {
    tvirtualcontrol* page = freshpage();
    int clicks = 0;
    // The result is the last of three grids, but the click handler is given to all three.
    tvirtualcontrol* last = form->addcontrol("colors", "", "", "", placeleft, page, testing::counter(clicks));
    ASSERT_EQ(page->children->count(), 6);
    EXPECT_EQ(last, page->children->item(5));
    // The slots follow the order of the swatches and not their numbers. The title group is the
    // standard group plus 200, place by place: 3 pairs with 203 and 14 with 214.
    struct group {
        const char* title;
        std::vector<int> slots;
    } groups[] = {
        {"Standard Colors", {0, 1, 2, 11, 3, 4, 14, 12, 13}},
        {"Title Colors", {200, 201, 202, 211, 203, 204, 214, 212, 213}},
        {"Web Colors", {21, 22}},
    };
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(groups[g].title);
        // Titles and grids alternate, so group 1 has its title at child 2 and its grid at child 3.
        tvirtualcontrol* title = page->children->item(2 * g);
        tvirtualcontrol* grid = page->children->item(2 * g + 1);
        EXPECT_EQ(title->caption(), groups[g].title);
        EXPECT_EQ(title->topgap, 5);
        EXPECT_EQ(title->placement, placerow);
        ASSERT_NE(dynamic_cast<tvirtualgrid*>(grid), nullptr);
        EXPECT_EQ(grid->placement, placeleft);
        EXPECT_EQ(grid->onclick, testing::counter(clicks));
        ASSERT_EQ(grid->children->count(), static_cast<int>(groups[g].slots.size()));
        for (int i = 0; i < grid->children->count(); ++i) {
            auto* swatch = dynamic_cast<tvirtualcolor*>(grid->children->item(i));
            ASSERT_NE(swatch, nullptr);
            EXPECT_EQ(swatch->sysptr, groups[g].slots[static_cast<size_t>(i)]);
            EXPECT_EQ(swatch->placement, placeleft);
        }
    }
    // Index 5 of the standard grid is the swatch of slot 4, and index 1 of the web grid that of
    // slot 22, which ties these captions to their slots.
    EXPECT_EQ(page->children->item(1)->children->item(5)->caption(), "Font Highlight");
    EXPECT_EQ(page->children->item(5)->children->item(1)->caption(), "Active Link");

    // Applying the page writes every swatch's colour to its slot.
    auto* link = dynamic_cast<tvirtualcolor*>(page->children->item(5)->children->item(0));
    link->setcolor(plat::rgb(1, 2, 3));
    // setcolor has to come first: the notification is what carries the swatch's present colour to
    // slot 21.
    link->settingsnotify(1);
    EXPECT_EQ(store->getint(21), plat::rgb(1, 2, 3));
}

TEST_F(ControlFactory, RowsPaintsOnlyItsFirstLines) {
    auto* rows = dynamic_cast<tvirtualrows*>(add("rows", "", "", freshpage()));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowcount, 5);
    std::set<int> painted;
    // The handler replaces the drawing of a row and records which rows were asked for. Tops count
    // from 0 at row 0: with rows 14 pixels high, row 3 starts at 42.
    rows->onpaintrow = [&](tvirtualrows*, plat::canvas&, const plat::rect& r, int row) {
        EXPECT_EQ(r.top, row * rows->rowheight());
        painted.insert(row);
    };
    rows->setlines({"0", "1", "2", "3", "4", "5", "6", "7"});
    paint();
    EXPECT_EQ(painted, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rows->height, 5 * rows->rowheight() + 2 * rows->border);
    EXPECT_EQ(rows->contenttext().substr(0, 6), "0\r\n1\r\n");
    // A count of 0 is raised to 1, so one row is left.
    rows->setrowcount(0);
    EXPECT_EQ(rows->rowcount, 1);

    // The row painter draws the lines themselves without an override.
    rows->onpaintrow = nullptr;
    rows->setrowcount(2);
    paint();
    const plat::rect r = rows->clientrectonform();
    EXPECT_FALSE(ink({r.left, r.top, r.right, r.top + rows->rowheight()}, standardcolors.background).empty());
}

TEST_F(ControlFactory, ALabelTakesATabSpec) {
    // The text argument of a label can hold image data or a tab spec. Here S5 sets the gap to 5,
    // L0 and L200 give two columns, and no glyph results.
    tvirtualcontrol* label = add("label", "Name", "TABS:S5,L0,L200", freshpage());
    EXPECT_EQ(std::type_index(typeid(*label)), std::type_index(typeid(tvirtuallabelb)));
    EXPECT_EQ(label->caption(), "Name");
    EXPECT_EQ(label->tabgap, 5);
    EXPECT_EQ(label->tabcount(), 2);
    EXPECT_FALSE(dynamic_cast<tvirtuallabelb*>(label)->hasglyph());
}

TEST_F(ControlFactory, AnUnknownKeywordShowsTheErrorAndAsksToClose) {
    headless::clearmessageboxes();
    tvirtualcontrol* page = freshpage();
    std::vector<testing::messagerecord> shown;
    // answering runs the call with a scripted reply to the message box, whose text lands in shown.
    // The keyword appears there in capitals though it was given in small letters.
    EXPECT_EQ(testing::answering({testing::acknowledge(shown)}, [&] { return add("bogus", "", "", page); }), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Undefined Control [BOGUS]");
    EXPECT_EQ(programstate, 1); // closing; the fixture sets it back
    EXPECT_EQ(page->children->count(), 0);
}

TEST_F(ControlFactory, UserManagementAddsTheHelpTabOnlyToAFormWithAPageSet) {
    headless::clearmessageboxes();
    tvirtualcontrol* page = freshpage();
    // With no page set there is nowhere to put the help tab, so the keyword fails like an unknown
    // one, with a message and programstate 1.
    form->pageset = nullptr;
    std::vector<testing::messagerecord> shown;
    EXPECT_EQ(testing::answering({testing::acknowledge(shown)}, [&] { return add("User Management", "", "", page); }),
              nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No control");
    EXPECT_EQ(programstate, 1);
    // Back to running, so that the second half does not start in the closing state.
    programstate = 0;

    auto* pages = dynamic_cast<tvirtualpages*>(add("pages", "", "", page));
    ASSERT_NE(pages, nullptr);
    // The new page is entered in the page set although the call names page, and the given caption
    // gives way to "&Help" on the tab button.
    auto* help = dynamic_cast<tvirtualpage*>(add("user management", "ignored", "", page));
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->pages[0], help);
    ASSERT_NE(help->tabbutton, nullptr);
    EXPECT_EQ(help->tabbutton->caption(), "&Help");
    EXPECT_EQ(help->tabbutton->hinttext, "Help");
    EXPECT_TRUE(help->tabbutton->hasglyph());
    ASSERT_EQ(help->children->count(), 1);
    EXPECT_NE(dynamic_cast<tvirtualsysinfo*>(help->children->item(0)), nullptr);
}

TEST_F(ControlFactory, PagesRecordsItsSetButPagesUnderscoreNeverReplacesOne) {
    tvirtualcontrol* page = freshpage();
    tvirtualcontrol* first = add("pages_", "", "", page);
    EXPECT_EQ(form->pageset, first); // the first set on a form is its page set
    tvirtualcontrol* second = add("pages_", "", "", page);
    EXPECT_EQ(form->pageset, first);
    // Unlike pages_, the plain keyword takes the place of a set already recorded.
    tvirtualcontrol* third = add("pages", "", "", page);
    EXPECT_EQ(form->pageset, third);
    (void)second;
}

TEST_F(ControlFactory, TheFormsHeaderIsMadeByKeyword) {
    // Nothing is added here: the header, its head bar and the help strip come with the form the
    // fixture prepares.
    ASSERT_NE(form->header, nullptr);
    EXPECT_EQ(form->header->parent, root());
    ASSERT_NE(form->header->head, nullptr);
    EXPECT_EQ(form->header->head->caption(), productname);
    EXPECT_EQ(form->header->head->placement, placerow);
    ASSERT_NE(form->header->helpstrip, nullptr);
}

TEST_F(ControlFactory, ASettingsPageLaysOutAsDesigned) {
    store->broadcast(); // the look the settings' defaults give, applied everywhere
    testing::settingspage p = testing::buildsettingspage(form.get());
    // The broadcast has to precede this, since the look it applies enters the sizes worked out
    // here.
    showandarrange();
    struct row {
        const char* name;
        tvirtualcontrol* control;
        plat::rect onform;
    };
    // Left, top, right and bottom on the form. pages starts at 5 + 34 + 14 = 53 and scroll at 53 +
    // 20 + 1 + 1 = 75. A captioned row begins 3 + 14 below the one before, as facerow at 95 + 17 =
    // 112, and is 20 + 6 = 26 high, down to 138. Contents end at 575 - 20 = 555 to leave the
    // scrollbar its width, and the bar ends at 635 - 22 = 613, above the system buttons, which run
    // leftwards from apply with gaps of 5.
    const row rows[] = {
        {"pages", p.pages, {5, 53, 575, 635}},
        {"scroll", p.scroll, {5, 75, 575, 635}},
        {"heading", p.heading, {5, 75, 555, 95}},
        {"facerow", p.facerow, {5, 112, 555, 138}},
        {"label", p.label, {8, 115, 38, 129}},
        {"tick", p.tick, {42, 115, 96, 135}},
        {"button", p.button, {100, 115, 162, 135}},
        {"volumerow", p.volumerow, {5, 155, 555, 181}},
        {"scrollbar", p.scrollbar, {8, 158, 28, 178}},
        {"meterrow", p.meterrow, {5, 198, 555, 244}},
        {"progress", p.progress, {8, 201, 128, 221}},
        {"chart", p.chart, {132, 201, 252, 241}},
        {"title", p.title, {5, 244, 555, 268}},
        {"link", p.link, {496, 245, 554, 265}},
        {"apply", p.scroll->buttonbar->children->item(0), {519, 613, 575, 635}},
        {"defaults", p.scroll->buttonbar->children->item(1), {445, 613, 514, 635}},
        {"appearance", p.scroll->buttonbar->children->item(2), {315, 613, 440, 635}},
        {"bar", p.scroll->scrollbar, {555, 75, 575, 613}},
    };
    // Worked by hand from the layout rules: the root's border 5, a 34-pixel head bar and the
    // help strip of one text row, 14 pixels (on by default), a tab bar of 20 with an inset and
    // a gap of 1, a 20-pixel scrollbar, a system-button bar of 22, and captioned rows whose caption labels
    // (14 high) stand 3 pixels below the row before; a grid is its child margin 2 + 2 x border 1
    // + margin 2 + its tallest child.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(r.control->formrect, r.onform);
    }
    EXPECT_EQ(p.link->parent, p.title);
    EXPECT_EQ(p.scroll->scrollbar->maximum, 0); // everything fits
}

} // namespace
} // namespace tolvex
