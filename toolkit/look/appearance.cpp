/*
 * Copies the stored appearance settings into plain globals and derives from them what painting and
 * page-writing code needs: adjusted colours, hex texts, font measures, the scale and web page
 * fragments. One function, loadappearance, does the whole pass, and the settings broadcast hook
 * calls it before open windows reload. Its order matters: fonts are measured before the scale is
 * taken, each colour set is read before its link colours, and the web texts are joined last from
 * the finished hex texts. An exception ends the pass where it stands, so later values keep their
 * previous state.
 */
#include "toolkit/look/appearance.h"

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/language/language.h"
#include "core/native/makerpages.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/startup.h"
#include "imaging/pixels/colorvalues.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/cursors.h"

#include <algorithm>
#include <memory>

namespace tolvex {

namespace {

// Every open framework window takes the applied settings.
void reloadopenforms() {
    // The list holds general objects, so entries that are not virtual forms are passed over.
    for (tobjectex* f : openforms)
        if (auto* form = dynamic_cast<tvirtualform*>(f)) form->reload();
}

// The settings store's broadcasts apply the look and reach the windows from the start.
const bool broadcasthooked = (setbroadcasthook(&loadappearance, &reloadopenforms), true);

} // namespace

// These starting values hold until a load reaches the matching setting; a load that returns early
// leaves them as they are.
int32_t wheelspeed = 1;
int32_t printrowsperpage = 40;
bool printmarkers = false;
bool editingmarkers = false;
int32_t controlscrollbarsize = 16;
int32_t pagescrollbarsize = 24;
bool realtimehelp = false;
bool balancedresize = false;
bool fastresize = false;
bool safearea = false;
bool enhancedlook = false;
bool compactlook = false;
bool ontop = false;
bool flickerfree = false;
bool roundedcorners = true;
bool controlborders = true;
bool webservices = false;
bool askacceptimages = true;
bool virtualprinter = false;
bool virtualprinters = false;
bool listonservicesmap = false;
bool healthreports = false;
bool categorybutton = false;
std::string plainfontname;
std::string webfontname;
// Both link colours keep the stored value as read. The 24-bit mask and the contrast adjustment are
// applied only to the hex texts made from them.
tcolor linkcolor = 0;
tcolor activelinkcolor = 0;
int32_t timeadjusthours = 0;
int32_t timeadjustminutes = 0;
int32_t timeadjustseconds = 0;
// Changes only when both font maps exist; with one of them missing the previous height stays.
uint16_t textrowheight = 14;
float uiscaleraw = 1.0f;
float uiscale = 1.0f;
std::string webfooter;
// Goes up by one at the end of a complete load. An early return or an exception leaves it alone,
// so a changed count means that every value was refreshed.
int32_t appearanceloads = 0;

namespace {

// Red goes in the low byte: (0, 110, 255) gives 0xFF6E00. Nothing is masked, so each part must be
// within 0..255.
constexpr tcolor rgbof(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

colorset preset(std::initializer_list<tcolor> colors) {
    colorset s;
    // The order of this array gives the list its meaning: border first, highlighted font last. A
    // list may hold at most nine colours, and a shorter one leaves the remaining fields at 0.
    tcolor* fields[] = {&s.border,        &s.background,  &s.highlight, &s.hover,        &s.disable,
                        &s.disableborder, &s.fontdisable, &s.font,      &s.fonthighlight};
    size_t i = 0;
    for (tcolor c : colors)
        *fields[i++] = c;
    s.fontname = "Arial";
    return s;
}

// The slots of one set's nine colours in field order, and of its font name.
struct setslots {
    int colors[9];
    int fontname;
};
// Field order, not slot order: the border is in slot 1 and the background in slot 0. Each title
// slot is the standard slot plus 200, such as 11 and 211 for hover.
constexpr setslots standardslots{{1, 0, 2, 11, 12, 13, 14, 3, 4}, 130};
constexpr setslots titleslots{{201, 200, 202, 211, 212, 213, 214, 203, 204}, 330};

std::string hexof(tcolor c) {
    return colortohex(c, true);
}

// The name is put unquoted into a style sheet, where a comma would start another family and an
// angle bracket could break the markup. "Arial, <b>" becomes "Arial b".
std::string cssname(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != ',' && c != '"' && c != '\'' && c != '<' && c != '>') out += c;
    return out;
}

void readset(tvirtualstorage& storage, const setslots& slots, colorset& set) {
    tcolor* fields[] = {&set.border,        &set.background,  &set.highlight, &set.hover,        &set.disable,
                        &set.disableborder, &set.fontdisable, &set.font,      &set.fonthighlight};
    // The mask drops everything above 24 bits, so a stored -1 becomes 0xFFFFFF.
    for (int i = 0; i < 9; ++i)
        *fields[i] = storage.getint(slots.colors[i]) & 0xFFFFFF;
    set.fontname = storage.gettext(slots.fontname);
    // The order counts: the highlight is adjusted against the background first, because the
    // highlighted font is then measured against that adjusted highlight. Border, background, hover
    // and disable are used as stored and serve as fixed points.
    set.highlight = contrastcolor(set.highlight, set.background, 20);
    set.font = contrastcolor(set.font, set.background, 30);
    set.fonthighlight = contrastcolor(set.fonthighlight, set.highlight, 30);
    set.disableborder = contrastcolor(set.disableborder, set.disable, 20);
    set.fontdisable = contrastcolor(set.fontdisable, set.disable, 30);
    // The shade and the hex texts come after the adjustments, so web pages get the same corrected
    // colours as the controls.
    set.shaded = shiftcolor(set.background, 10);
    set.cssfontname = cssname(set.fontname);
    set.borderhex = hexof(set.border);
    set.backgroundhex = hexof(set.background);
    set.shadedhex = hexof(set.shaded);
    set.fonthex = hexof(set.font);
}

// The title set's active link: the first candidate that stands out by 40 from both the
// background and the shaded colour.
tcolor titleactive(const colorset& set) {
    // Title links are drawn in the font colour, so a highlighted font equal to the font would not
    // show that a link is active; the highlight takes its place.
    const tcolor candidates[] = {set.fonthighlight != set.font ? set.fonthighlight : set.highlight, set.highlight,
                                 set.hover};
    for (tcolor c : candidates)
        if (colorsdiffer(c, set.background, 40) && colorsdiffer(c, set.shaded, 40)) return c;
    // The last resort is the border colour, adjusted against the background alone and not against
    // the shade.
    return contrastcolor(set.border, set.background, 40);
}

// Needs the set's CSS font name and its hex texts, link colours included, to be filled already.
// The a.name rule stands last on purpose: it weighs as much as the a:hover and a:active rules, so
// by coming later it keeps named anchors in the link colour.
void buildwebtexts(colorset& set, bool standard) {
    set.styletext = "<style><!--body {font-family:" + set.cssfontname +
                    ",Tahoma,Arial,sans-serif;color:" + set.fonthex + ";background-color:" + set.backgroundhex + ";} " +
                    "a {color:" + set.linkhex + (standard ? "; text-decoration: none}" : ";}") +
                    "a:visited {color:" + set.visitedhex + ";}" + "a:active {color:" + set.activehex + ";}" +
                    "a:hover {color:" + set.activehex + ";}" + "a.name {color: " + set.linkhex + ";} " + "--></style>";
    set.bodytext = "<body bgcolor=" + set.backgroundhex + " text=" + set.fonthex + " link=" + set.linkhex +
                   " vlink=" + set.visitedhex + " alink=" + set.activehex + ">";
}

// Closes the body that bodytext opens, so it belongs at the very end of a page. The product name
// and address are fixed at load time.
std::string footertext() {
    return "<br>\r\n<hr>\r\n<center><font size=1>" + productname + " - <a href=\"" + makerpageaddress(0) +
           "\">Orvel Vavuzeruvuz</a></font></center>\r\n</body>\r\n</html>\r\n";
}

void setprogramoptions(tvirtualstorage& storage) {
    // The slot is tested first, so getpg is not called while no controller is there.
    tpg* pg = pgslot != nullptr ? getpg() : nullptr;
    if (pg == nullptr) return;
    const bool takes = hasprogramoptions();
    // When the program does not take options, each one is passed on as 0 whatever the store holds.
    auto option = [&](int slot) { return static_cast<uint8_t>(takes && storage.getbool(slot) ? 1 : 0); };
    pg->setautostart(option(95));
    pg->showtrayicon = option(96);
    pg->settrayicon(pg->showtrayicon);
    pg->setontop(option(97));
    pg->startminimized = option(98);
    pg->splashatstart = option(99);
}

} // namespace

colorset standardpreset() {
    return preset({rgbof(150, 146, 63), rgbof(239, 240, 222), rgbof(94, 163, 255), rgbof(196, 221, 255),
                   rgbof(239, 240, 222), rgbof(128, 128, 128), rgbof(0, 0, 0), rgbof(0, 0, 0), rgbof(255, 255, 255)});
}

colorset titlepreset() {
    return preset({rgbof(255, 0, 0), rgbof(0, 110, 255), rgbof(94, 163, 255), rgbof(100, 171, 177),
                   rgbof(192, 192, 192), rgbof(255, 255, 255), rgbof(0, 0, 0), rgbof(255, 247, 255),
                   rgbof(238, 239, 221)});
}

// Until the first load only the nine colours and the font name are set: the shade is 0, the font
// map is null and the CSS and hex texts are empty.
colorset standardcolors = standardpreset();
colorset titlecolors = titlepreset();

void loadappearance() {
    std::unique_ptr<tfontmap> arial;
    try {
        if (programstate >= 2) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        tvirtualstorage& s = *storage;
        if (tsuptrans* translation = getsuptrans()) translation->loadtranslation(s.gettext(138));

        unpacktimeoffset(s.getint(20), timeadjusthours, timeadjustminutes, timeadjustseconds);
        if (tdates* dates = getdates()) dates->setadjustment(timeadjusthours, timeadjustminutes, timeadjustseconds);

        plainfontname = s.gettext(125);
        webfontname = s.gettext(126);

        // One size serves both maps, while the names come from the same slots as the sets' font
        // names. Each map is re-measured after its name and size change, because the heights and
        // mean widths read below depend on it.
        const int size = s.getint(16);
        if (uifontmap != nullptr) {
            uifontmap->font.name = s.gettext(130);
            uifontmap->font.size = size;
            uifontmap->remeasure();
        }
        if (titlefontmap != nullptr) {
            titlefontmap->font.name = s.gettext(330);
            titlefontmap->font.size = size;
            titlefontmap->remeasure();
        }
        if (uifontmap != nullptr && titlefontmap != nullptr)
            textrowheight = std::max(uifontmap->maxheight, titlefontmap->maxheight);

        // The scale compares running means of fonts measured the same way, so the default
        // fonts give exactly 1.
        arial = std::make_unique<tfontmap>();
        arial->font.name = "arial";
        arial->font.size = 8;
        arial->remeasure();
        // At least 1, so the division below cannot be by zero.
        const int r = std::max<int>(arial->meanwidth, 1);
        int mean = 0;
        if (uifontmap != nullptr) mean = std::max<int>(mean, uifontmap->meanwidth);
        if (titlefontmap != nullptr) mean = std::max<int>(mean, titlefontmap->meanwidth);
        // The wider of the two fonts decides. Means of 9 against 6 give 1.5; 18 against 6 gives a
        // raw 3.0, which uiscale limits to 2.3. Without font maps the mean is 0 and the scale
        // falls back to 1.
        float x = static_cast<float>(mean) / static_cast<float>(r);
        if (!(x > 0)) x = 1.0f;
        uiscaleraw = x;
        uiscale = std::clamp(x, 0.5f, 2.3f);

        wheelspeed = s.getint(8);
        printrowsperpage = s.getint(17);
        printmarkers = s.getbool(18);
        editingmarkers = s.getbool(19);
        controlscrollbarsize = s.getint(15);
        pagescrollbarsize = s.getint(6);
        realtimehelp = s.getbool(120);
        balancedresize = s.getbool(119);
        fastresize = s.getbool(118);
        safearea = s.getbool(117);
        enhancedlook = s.getbool(109);
        compactlook = s.getbool(114);
        ontop = s.getbool(97);
        flickerfree = s.getbool(115);
        roundedcorners = s.getbool(90);
        controlborders = s.getbool(7);
        // Once dialogs run the plain modal loop while closing, they keep it.
        softclose = s.getbool(113) && !closingmodalmode();
        webservices = s.getbool(121);
        askacceptimages = s.getbool(128);
        virtualprinter = s.getbool(122);
        // The command line switch turns this on even when the setting is off.
        virtualprinters = s.getbool(123) || lowerascii(activeswitch) == "/pserver";
        listonservicesmap = s.getbool(124);
        // The constant gate comes first, so while it is false the stored setting has no effect.
        healthreports = networkmonitor && s.getbool(127);
        categorybutton = s.getbool(129);
        linkcolor = s.getint(21);
        activelinkcolor = s.getint(22);

        readset(s, standardslots, standardcolors);
        readset(s, titleslots, titlecolors);
        standardcolors.fontmap = uifontmap;
        titlecolors.fontmap = titlefontmap;

        // Link colours are adjusted against the standard background, which readset must have
        // filled by now. Visited links take the link colour and so look the same.
        standardcolors.linkhex = hexof(contrastcolor(linkcolor & 0xFFFFFF, standardcolors.background, 40));
        standardcolors.activehex = hexof(contrastcolor(activelinkcolor & 0xFFFFFF, standardcolors.background, 40));
        standardcolors.visitedhex = standardcolors.linkhex;
        titlecolors.linkhex = titlecolors.fonthex;
        titlecolors.visitedhex = titlecolors.fonthex;
        // Compares against the shade as well, so it can only follow readset.
        titlecolors.activehex = hexof(titleactive(titlecolors));
        buildwebtexts(standardcolors, true);
        buildwebtexts(titlecolors, false);
        webfooter = footertext();

        // Kind 1, for example, loads slot 401 into the link cursor. The loop stops at 6 because
        // kind 7 has no slot, so a cursor that a page put in the spare entry survives a reload.
        for (int kind = 0; kind <= 6; ++kind)
            setcursorfromfile(cursorid(kind), s.gettext(cursorslot(kind)));

        setprogramoptions(s);
        refreshappearanceservices();
        ++appearanceloads;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
