/*
 * Fills a settings store by slot number, runs loadappearance and checks the global variables, font
 * maps and colour sets it leaves behind. The standard colour set reads its slots from 0 and the
 * title set reads the same ones 200 higher. Fonts determine the row height and the scale, while
 * colours pass a contrast check before they become web texts. A changed slot shows in the globals
 * after the next load, so each test writes first, loads and then compares. The fixture replaces
 * store, font maps and clock for each test, but some process-wide modes are compared with their
 * current state instead of a fixed value.
 */
#include "toolkit/look/appearance.h"

#include "appearancefixture.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/shutdown.h"
#include "imaging/pixels/colorvalues.h"
#include "toolkit/fonts/fontmap.h"

namespace tolvex {
namespace {

// Packs red into the lowest byte: rgb(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 197121. Web texts put
// red first, so rgb(46, 140, 234) appears there as #2E8CEA.
constexpr int rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

using appearance = appearancefixture;

TEST_F(appearance, DefaultsGiveScaleOneAndTheSlotValues) {
    // The counter belongs to the process and may already be above 0, so the test checks its
    // growth.
    const int loads = appearanceloads;
    loadappearance();
    EXPECT_EQ(appearanceloads, loads + 1);
    EXPECT_EQ(uiscaleraw, 1.0f);
    EXPECT_EQ(uiscale, 1.0f);
    EXPECT_EQ(textrowheight, std::max(uifontmap->maxheight, titlefontmap->maxheight));
    EXPECT_EQ(standardcolors.fontmap, uifontmap);
    EXPECT_EQ(titlecolors.fontmap, titlefontmap);
    EXPECT_EQ(wheelspeed, 1);
    EXPECT_EQ(printrowsperpage, 40);
    EXPECT_EQ(controlscrollbarsize, 16);
    EXPECT_EQ(pagescrollbarsize, 20);
    EXPECT_TRUE(roundedcorners);
    EXPECT_TRUE(controlborders);
    EXPECT_TRUE(askacceptimages);
    // The expected value follows the current closing mode, which is not a setting in the store.
    EXPECT_EQ(softclose, !closingmodalmode());
    EXPECT_EQ(plainfontname, "Courier New");
    EXPECT_EQ(webfontname, "Arial");
    EXPECT_EQ(linkcolor, rgb(46, 140, 234));
    EXPECT_NE(webfooter.find("</html>"), std::string::npos);
}

TEST_F(appearance, EveryValueComesFromItsSlot) {
    // Pairs each global with its slot, so a flag read from another slot fails under the slot's
    // number.
    struct flagcase {
        bool* value;
        int slot;
    };
    const flagcase flags[] = {
        {&printmarkers, 18},     {&editingmarkers, 19},     {&realtimehelp, 120},
        {&balancedresize, 119},  {&fastresize, 118},        {&safearea, 117},
        {&enhancedlook, 109},    {&compactlook, 114},       {&ontop, 97},
        {&flickerfree, 115},     {&roundedcorners, 90},     {&controlborders, 7},
        {&webservices, 121},     {&askacceptimages, 128},   {&virtualprinter, 122},
        {&virtualprinters, 123}, {&listonservicesmap, 124}, {&categorybutton, 129},
    };
    // Both values are tried, since one of them equals the default and would pass without a load.
    for (bool on : {true, false}) {
        for (const auto& f : flags)
            store->setbool(f.slot, on);
        store->setbool(127, 1); // health reports stay off without the network monitor
        loadappearance();
        for (const auto& f : flags)
            EXPECT_EQ(*f.value, on) << "slot " << f.slot;
        EXPECT_FALSE(healthreports);
    }
    struct intcase {
        int32_t* value;
        int slot, setting;
    };
    // The first four settings differ from the defaults 1, 40, 16 and 20, so a number that was not
    // loaded shows up.
    const intcase ints[] = {
        {&wheelspeed, 8, 7},         {&printrowsperpage, 17, 55},    {&controlscrollbarsize, 15, 21},
        {&pagescrollbarsize, 6, 33}, {&linkcolor, 21, rgb(1, 2, 3)}, {&activelinkcolor, 22, rgb(4, 5, 6)}};
    for (const auto& i : ints)
        store->setint(i.slot, i.setting);
    store->settext(125, "Mono Plain");
    store->settext(126, "Web Face");
    loadappearance();
    for (const auto& i : ints)
        EXPECT_EQ(*i.value, i.setting) << "slot " << i.slot;
    EXPECT_EQ(plainfontname, "Mono Plain");
    EXPECT_EQ(webfontname, "Web Face");
}

TEST_F(appearance, SlotTwentyIsSignedAndMovesTheAdjustedTime) {
    // The slot holds three signed bytes, lowest first: hours, minutes, seconds. For example 7685
    // is 0x1E05, so 0x05 gives 5 hours and 0x1E gives 30 minutes. In 58107, 0xE2FB, the bytes read
    // as -5 and -30. Hours clamp to 23 and the others to 59 in either direction; the fourth byte
    // has no effect.
    struct adjustcase {
        int32_t packed;
        int hours, minutes, seconds;
    };
    const adjustcase cases[] = {
        {0x000000E0, -23, 0, 0}, // -32 hours clamps to -23
        {0x0000C400, 0, -59, 0}, // -60 minutes clamps to -59
        {0x00C40000, 0, 0, -59},  {0x00050A02, 2, 10, 5}, {0x00FBFEFF, -1, -2, -5},
        {0x7F7F7F7F, 23, 59, 59}, {0, 0, 0, 0},           {7685, 5, 30, 0}, // +5 h 30 min
        {58107, -5, -30, 0},                                                // -5 h -30 min
        {16711680, 0, 0, -1},                                               // -1 s alone
        {255, -1, 0, 0},          {1, 1, 0, 0},           {100, 23, 0, 0},  // byte 0 = 100 reads as +23
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        store->setint(20, c.packed);
        loadappearance();
        EXPECT_EQ(timeadjusthours, c.hours);
        EXPECT_EQ(timeadjustminutes, c.minutes);
        EXPECT_EQ(timeadjustseconds, c.seconds);
        // Signs are per part, so -1, -2 and -5 add up to -3725 seconds.
        const double seconds = c.hours * 3600.0 + c.minutes * 60.0 + c.seconds;
        // Dates count in days, hence the factor 86400. now(1) carries the adjustment and now(0)
        // does not. Near 45000 days a double resolves to less than a microsecond, so 0.01 covers
        // the rounding.
        EXPECT_NEAR((getdates()->now(1) - clocknow) * 86400.0, seconds, 0.01);
        EXPECT_DOUBLE_EQ(getdates()->now(0), clocknow);
    }
}

TEST_F(appearance, ScaleComparesTheWiderMapWithArialEight) {
    // A map as constructed, without any slot applied, supplies the reference width.
    tfontmap arial;
    const int r = arial.meanwidth;
    // With a width of 1 the mean set to 1 further down would give the ratio 1 and miss the lower
    // limit.
    ASSERT_GT(r, 1);
    loadappearance();
    // Fonts as the slots name them are not measured again, so a wider mean stays.
    uifontmap->meanwidth = static_cast<uint16_t>(4 * r);
    loadappearance();
    EXPECT_EQ(uifontmap->measurements, 1);
    // The raw ratio is kept as it is, 4r / r = 4, while uiscale stops at its upper limit 2.3.
    EXPECT_FLOAT_EQ(uiscaleraw, 4.0f);
    EXPECT_FLOAT_EQ(uiscale, 2.3f);

    // Both maps must shrink, because the wider one decides. The ratio 1 / r is then at most 0.5,
    // the lower limit.
    uifontmap->meanwidth = 1;
    titlefontmap->meanwidth = 1;
    loadappearance();
    EXPECT_FLOAT_EQ(uiscaleraw, 1.0f / r);
    EXPECT_FLOAT_EQ(uiscale, 0.5f);

    // The title map is now the wider one. The integer half keeps the ratio between the limits: for
    // r = 5 it is 7 / 5 = 1.4.
    titlefontmap->meanwidth = static_cast<uint16_t>(r + r / 2);
    loadappearance();
    EXPECT_FLOAT_EQ(uiscale, static_cast<float>(r + r / 2) / r);
}

TEST_F(appearance, FontsFollowTheirSlotsAndSetTheRowHeight) {
    // Each map has its own name slot, 130 and 330, but slot 16 sets the size of both.
    store->settext(130, "Courier New");
    store->settext(330, "Times New Roman");
    store->setint(16, 14);
    loadappearance();
    EXPECT_EQ(uifontmap->font.name, "Courier New");
    EXPECT_EQ(titlefontmap->font.name, "Times New Roman");
    EXPECT_EQ(uifontmap->font.size, 14);
    EXPECT_EQ(titlefontmap->font.size, 14);
    // One measurement comes from the initial font and one from the change.
    EXPECT_EQ(uifontmap->measurements, 2);
    EXPECT_EQ(textrowheight, std::max(uifontmap->maxheight, titlefontmap->maxheight));
    EXPECT_GT(textrowheight, 14);
    EXPECT_GT(uiscale, 1.0f);
    EXPECT_EQ(standardcolors.fontname, "Courier New");
    // The slots name the same fonts as before, so this load measures nothing again.
    loadappearance();
    EXPECT_EQ(uifontmap->measurements, 2);
    EXPECT_EQ(titlefontmap->measurements, 2);
}

TEST_F(appearance, ColoursKeepTheirContrast) {
    // The member pointer lets one row check the same field in both colour sets.
    struct rule {
        const char* what;
        int slot, againstslot, threshold;
        tcolor colorset::*field;
    };
    // Each colour a little off what it is compared with: by threshold - 1 it is replaced, by
    // the threshold it stays.
    const rule rules[] = {
        {"highlight", 2, 0, 20, &colorset::highlight},
        {"font", 3, 0, 30, &colorset::font},
        {"font highlight", 4, 2, 30, &colorset::fonthighlight},
        {"disable border", 13, 12, 20, &colorset::disableborder},
        {"font disable", 14, 12, 30, &colorset::fontdisable},
    };
    for (const auto& r : rules)
        for (int offset : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (offset ? " at the threshold" : " below it"));
            for (int base : {0, 200}) {
                // Just the blue part differs from the compared colour. For the highlight with
                // threshold 20 it is 80 + 19 = 99, which is replaced, or 100, which stays. The
                // base 200 repeats this for the title set.
                store->setint(base + r.slot, rgb(60, 70, 80 + r.threshold - 1 + offset));
                store->setint(base + r.againstslot, rgb(60, 70, 80));
            }
            loadappearance();
            const tcolor near = rgb(60, 70, 80 + r.threshold - 1 + offset);
            const tcolor expected = offset ? near : invertcolor(near, 1);
            EXPECT_EQ(standardcolors.*(r.field), expected);
            EXPECT_EQ(titlecolors.*(r.field), expected);
            // Resets the slots, since a colour left here would be the one the next rule is
            // compared with.
            store->resetdefaults(false);
        }
}

TEST_F(appearance, PresetsGiveTheseWebTexts) {
    // What the sets hold before the first load.
    const colorset standard = standardpreset(), title = titlepreset();
    EXPECT_EQ(standard.border, rgb(150, 146, 63));
    EXPECT_EQ(standard.fonthighlight, rgb(255, 255, 255));
    EXPECT_EQ(title.border, rgb(255, 0, 0));
    EXPECT_EQ(title.fonthighlight, rgb(238, 239, 221));
    EXPECT_EQ(title.fontname, "Arial");
    // The load replaces the preset colours with the slot values: the standard border was #96923F
    // and reads #C5D3F9 below.
    loadappearance();
    EXPECT_EQ(standardcolors.styletext,
              "<style><!--body {font-family:Arial,Tahoma,Arial,sans-serif;color:#000000;background-color:#FCFCFC;} "
              "a {color:#2E8CEA; text-decoration: none}a:visited {color:#2E8CEA;}a:active {color:#7AA2CA;}"
              "a:hover {color:#7AA2CA;}a.name {color: #2E8CEA;} --></style>");
    // The link colours here are the global linkcolor, whereas the title set below links in its
    // font colour.
    EXPECT_EQ(standardcolors.bodytext, "<body bgcolor=#FCFCFC text=#000000 link=#2E8CEA vlink=#2E8CEA alink=#7AA2CA>");
    // The title set's highlight and hover lie too close to its background: the active link
    // takes a contrast of the border.
    EXPECT_EQ(titlecolors.styletext,
              "<style><!--body {font-family:Arial,Tahoma,Arial,sans-serif;color:#000000;background-color:#DCE7F5;} "
              "a {color:#000000;}a:visited {color:#000000;}a:active {color:#403206;}"
              "a:hover {color:#403206;}a.name {color: #000000;} --></style>");
    EXPECT_EQ(titlecolors.bodytext, "<body bgcolor=#DCE7F5 text=#000000 link=#000000 vlink=#000000 alink=#403206>");
    EXPECT_EQ(standardcolors.borderhex, "#C5D3F9");
    // The shaded colour is the background, 252 in each part, shifted by 10.
    EXPECT_EQ(standardcolors.shadedhex, colortohex(shiftcolor(rgb(252, 252, 252), 10), true));
}

TEST_F(appearance, TitleActiveLinkTakesTheFirstColourThatStandsOut) {
    // The candidates are tried in the order font highlight, highlight, hover, border. The first is
    // skipped when it equals the font, the next two when they lie less than 40 from the
    // background. In the last case they are 25 and 10 away, so the border (10, 20, 30) gives
    // #0A141E.
    struct activecase {
        const char* what;
        int fonthighlight, highlight, hover;
        std::string expected;
    };
    // Background (200, 200, 200); font black; border (10, 20, 30).
    const activecase cases[] = {
        {"font highlight differs from the font", rgb(0, 0, 255), rgb(0, 128, 0), rgb(128, 0, 0), "#0000FF"},
        {"font highlight equals the font", rgb(0, 0, 0), rgb(0, 128, 0), rgb(128, 0, 0), "#008000"},
        // A highlight 25 off the background keeps its value but does not stand out by 40.
        {"only the hover stands out", rgb(0, 0, 0), rgb(225, 225, 225), rgb(128, 0, 0), "#800000"},
        {"none does", rgb(0, 0, 0), rgb(225, 225, 225), rgb(210, 200, 200), "#0A141E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the title set 200 is the background, 201 the border, 202 the highlight, 203 the font,
        // 204 its highlight and 211 the hover colour.
        store->setint(200, rgb(200, 200, 200));
        store->setint(201, rgb(10, 20, 30));
        store->setint(203, 0);
        store->setint(204, c.fonthighlight);
        store->setint(202, c.highlight);
        store->setint(211, c.hover);
        loadappearance();
        EXPECT_EQ(titlecolors.activehex, c.expected);
        EXPECT_EQ(titlecolors.linkhex, "#000000");
    }
}

TEST_F(appearance, CssFontNameDropsQuotesCommasAndBrackets) {
    store->settext(130, "My, \"Font\" <x>'s");
    loadappearance();
    EXPECT_EQ(standardcolors.fontname, "My, \"Font\" <x>'s");
    // The name goes unquoted into a font-family list inside a style element, where a comma would
    // start another font and a bracket or quote could break the text. The plain fontname keeps
    // them.
    EXPECT_EQ(standardcolors.cssfontname, "My Font xs");
    EXPECT_NE(standardcolors.styletext.find("font-family:My Font xs,Tahoma"), std::string::npos);
}

TEST_F(appearance, PrintServerSwitchListsVirtualPrinters) {
    // The slot is off, so the first result can come from the switch alone, and the second shows
    // the slot ruling again.
    store->setbool(123, 0);
    activeswitch = "/pserver";
    loadappearance();
    EXPECT_TRUE(virtualprinters);
    activeswitch = "/view";
    loadappearance();
    EXPECT_FALSE(virtualprinters);
}

TEST_F(appearance, LoadsWhileClosingButNotAfterShutdown) {
    store->setint(8, 9);
    // In state 1 a load still takes effect, so wheelspeed becomes 9.
    programstate = 1;
    loadappearance();
    EXPECT_EQ(wheelspeed, 9);
    const int loads = appearanceloads;
    store->setint(8, 12);
    store->setint(20, 5);
    // From state 3 on the load returns without reading: neither the 12 nor the 5 hours arrive, and
    // the counter stands still.
    programstate = 3;
    loadappearance();
    EXPECT_EQ(wheelspeed, 9);
    EXPECT_EQ(timeadjusthours, 0);
    EXPECT_EQ(appearanceloads, loads);
}

TEST_F(appearance, SoftCloseStaysOffOnceClosingRunsModalDialogs) {
    store->setbool(113, 1);
    loadappearance();
    EXPECT_EQ(softclose, !closingmodalmode());
    // Slot 113 is still on, but the closing mode overrides it at the next load.
    setclosingmodalmode();
    loadappearance();
    EXPECT_FALSE(softclose);
}

TEST_F(appearance, StartOptionsGoToTheProgramController) {
    tpg* pg = getpg();
    ASSERT_NE(pg, nullptr);
    // All five options are switched on, so a 0 below means the program refused the option and not
    // that the slot was off.
    for (int slot = 95; slot <= 99; ++slot)
        store->setbool(slot, 1);
    loadappearance();
    const uint8_t takes = hasprogramoptions() ? 1 : 0;
    EXPECT_EQ(pg->autostart, canautostart() ? 1 : 0);
    EXPECT_EQ(pg->showtrayicon, takes);
    EXPECT_EQ(pg->ontop, takes);
    EXPECT_EQ(pg->startminimized, takes);
    EXPECT_EQ(pg->splashatstart, takes);
    // A packed copy takes no program-wide options.
    packedsettings = "x";
    loadappearance();
    // Cleared straight after the load, because the variable belongs to the process and later tests
    // would load as a packed copy.
    packedsettings.clear();
    // The slots are still on; a sum of 0 means that none of the five flags was taken.
    EXPECT_EQ(pg->showtrayicon + pg->ontop + pg->startminimized + pg->splashatstart + pg->autostart, 0);
}

} // namespace
} // namespace tolvex
