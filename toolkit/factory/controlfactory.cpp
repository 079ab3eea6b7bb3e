/*
 * Turns a control keyword into a finished control on a form. tvirtualform::newcontrol upper-cases
 * the keyword, finds its table row and hands a tfactoryrequest to the row's maker; a keyword
 * without a row goes to createextensioncontrol. Makers set what is special to their class and
 * steer the rest through the request, for instance by clearing finish or changing type. newcontrol
 * then does the common work: parent, placement, click handler, caption, tabs, hint and settings
 * slot. Some makers depend on earlier calls, because the form remembers its pageset and
 * titlecontrol, which later links, glyphs and the user management page use.
 */
#include "toolkit/factory/controlfactory.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imageformats.h"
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
#include "toolkit/errorbox.h"
#include "toolkit/fonts/fonts.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagescroll.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"
#include "toolkit/text/virtualtext.h"

namespace tolvex {

namespace {

using factory::plain;
using factory::withcaption;

// The glyph in an extra text: none for a "TABS:" spec.
std::string glyphof(const tfactoryrequest& r) {
    return tvirtualcontrol::istabspec(r.extra) ? std::string() : r.extra;
}

// Only "PAGES" becomes the form's page set, where makeusermanagement adds its page; a further
// "PAGES" takes the place of the first. "PAGES_" builds the same control without registering it.
tvirtualcontrol* makepages(tfactoryrequest& r) {
    tvirtualpages* set = tvirtualcontrol::create<tvirtualpages>(r.form);
    if (set != nullptr && r.key == "PAGES") r.form->pageset = set;
    return set;
}

tvirtualcontrol* makesplit(tfactoryrequest& r) {
    auto* split = tvirtualcontrol::create<tvirtualpagevsplit>(r.form);
    if (split != nullptr && r.key == "PAGEHSPLIT") split->sidebyside = 1;
    return split;
}

tvirtualcontrol* makebarlet(tfactoryrequest& r) {
    auto* page = tvirtualcontrol::create<tvirtualpage>(r.form);
    if (page == nullptr) return nullptr;
    page->border = 0;
    page->colors = &titlecolors;
    page->fillline = 0;
    page->filllowestchild = 0;
    page->widthmode = 5;
    page->heightmode = 3;
    return page;
}

// The grid becomes the form's titlecontrol, so links and glyphs made after it go into it, while
// those made before stay where they were put. Its colours are a pointer to the shared titlecolors,
// not a copy.
tvirtualcontrol* maketitlegrid(tfactoryrequest& r) {
    auto* grid = tvirtualcontrol::create<tvirtualgrid>(r.form);
    if (grid == nullptr) return nullptr;
    grid->colors = &titlecolors;
    grid->greydisabled = 0;
    grid->childmargin = 0;
    grid->border = 1;
    r.form->titlecontrol = grid;
    return grid;
}

// The picture class with the glyph when the extra text is image data, else the text class.
template <class picture, class text> picture* pictureortext(tfactoryrequest& r) {
    // Both branches return a picture pointer, so the text class must derive from the picture
    // class. That lets maketitle set the common fields without knowing which of the two it got.
    if (!isimagedata(r.extra)) return tvirtualcontrol::create<text>(r.form);
    picture* control = tvirtualcontrol::create<picture>(r.form);
    if (control != nullptr) control->setglyph(r.extra);
    return control;
}

tvirtualcontrol* makelabel(tfactoryrequest& r) {
    return pictureortext<tvirtuallabel, tvirtuallabelb>(r);
}

// Each new title replaces the form's titlecontrol, and this includes the "titlesmall" headings
// that grouprows makes. Links added after a group of cursors or colours therefore go to the last
// heading.
tvirtualcontrol* maketitle(tfactoryrequest& r) {
    tvirtualtitle* title = pictureortext<tvirtualtitle, tvirtualtitleb>(r);
    if (title == nullptr) return nullptr;
    if (r.key == "TITLESMALL") title->heightmode = 3;
    r.form->titlecontrol = title;
    return title;
}

tvirtualcontrol* makelabellink(tfactoryrequest& r) {
    auto* link = tvirtualcontrol::create<tvirtuallink>(r.form);
    if (link != nullptr) link->heightmode = 2;
    return link;
}

tvirtualcontrol* makebutton(tfactoryrequest& r) {
    auto* button = tvirtualcontrol::create<tvirtualbutton>(r.form);
    if (button == nullptr) return nullptr;
    button->setglyph(glyphof(r));
    // Asks the button rather than the extra text, so the layout follows the glyph the button
    // really holds after setglyph.
    if (button->hasglyph()) {
        button->glyphstyle = glyphleft;
        button->extrawidth = 6;
    } else {
        button->glyphstyle = glyphcentred;
        button->extrawidth = 20;
    }
    return button;
}

tvirtualcontrol* maketoolbutton(tfactoryrequest& r) {
    auto* button = tvirtualcontrol::create<tvirtualbutton>(r.form);
    if (button == nullptr) return nullptr;
    button->setglyph(glyphof(r));
    button->glyphstyle = glyphabove;
    return button;
}

tvirtualcontrol* makelink(tfactoryrequest& r) {
    // With a title on the form the link is made by the title, and the request's parent and
    // placement are not used. Caption, glyph, handler and help are passed along here, so the
    // common finishing is switched off.
    if (tvirtualcontrol* title = r.form->titlecontrol) {
        r.finish = false;
        return title->addlinkright(r.caption, glyphof(r), r.handler, r.help);
    }
    auto* link = tvirtualcontrol::create<tvirtuallink>(r.form);
    if (link == nullptr) return nullptr;
    link->setglyph(glyphof(r));
    if (r.key == "LLINK") link->placement = placeleft;
    return link;
}

tvirtualcontrol* makeglyph(tfactoryrequest& r) {
    auto* glyph = tvirtualcontrol::create<tvirtualglyph>(r.form);
    if (glyph == nullptr) return nullptr;
    glyph->setglyph(glyphof(r));
    if (tvirtualcontrol* title = r.form->titlecontrol) {
        // The parent is set only when the title took the glyph; adopt then leaves the glyph alone.
        // If the title did not take it, adopt tries the request's parent instead. The title's
        // colours are used in both cases.
        if (title->children->add(glyph, true) >= 0) glyph->parent = title;
        glyph->colors = title->colors;
    }
    return glyph;
}

tvirtualcontrol* makemenuitem(tfactoryrequest& r) {
    auto* item = tvirtualcontrol::create<tvirtualmenuitem>(r.form);
    if (item != nullptr && isimagedata(r.extra)) item->seticon(r.extra);
    return item;
}

tvirtualcontrol* makesep(tfactoryrequest& r) {
    auto* sep = tvirtualcontrol::create<tvirtualsep>(r.form);
    if (sep != nullptr && r.key == "VSEP") sep->makevertical();
    return sep;
}

tvirtualcontrol* makesystembutton(tfactoryrequest& r) {
    auto* button = tvirtualcontrol::create<tvirtualsystembutton>(r.form);
    if (button == nullptr) return nullptr;
    button->setkind(systemkindof(r.key));
    // A glyph in the extra text is set after the kind, so that it has the last word over anything
    // the kind chose.
    if (!glyphof(r).empty()) button->setglyph(glyphof(r));
    button->glyphstyle = glyphcentred;
    button->gapafter = 5;
    button->extrawidth = 6;
    return button;
}

tvirtualcontrol* makesystemlink(tfactoryrequest& r) {
    auto* link = tvirtualcontrol::create<tvirtualsystemlink>(r.form);
    if (link == nullptr) return nullptr;
    link->setkind(systemkindof(r.key));
    if (!glyphof(r).empty()) link->setglyph(glyphof(r));
    return link;
}

// A list whose lines come from the extra text, its first character separating them (a "TABS:"
// spec sets the columns instead); "LISTB" is exactly as high as its lines.
tvirtualcontrol* makelist(tfactoryrequest& r) {
    auto* list = tvirtualcontrol::create<tvirtuallist>(r.form);
    if (list == nullptr) return nullptr;
    // The text needs a separator and at least one more character. ";one;two" gives the lines "one"
    // and "two"; a separator at the end, as in ";one;", adds an empty last line.
    if (r.extra.size() > 1 && !tvirtualcontrol::istabspec(r.extra)) {
        std::vector<std::string> lines;
        const char separator = r.extra[0];
        size_t start = 1;
        while (start <= r.extra.size()) {
            size_t end = r.extra.find(separator, start);
            if (end == std::string::npos) end = r.extra.size();
            lines.push_back(r.extra.substr(start, end - start));
            start = end + 1;
        }
        list->setlines(std::move(lines));
    }
    // Must come after setlines, because the height is taken from the line count: 4 lines of 18
    // pixels with a border of 1 give 4 * 18 + 2 = 74. Lines added later do not change it here.
    if (r.key == "LISTB") {
        list->fillheight = 0;
        list->heightmode = 1;
        list->height = list->count * list->effectiverowheight + 2 * list->border;
    }
    return list;
}

// Drop lists with their choices from the items text; "FONTS" lists the installed fonts with
// numbered rows, "FONTSIZE" the usual point sizes. Listing the fonts reads every font's
// description and asks the printing system for its default printer, so a font list asks for
// the names only when it first opens.
tvirtualcontrol* makedroplist(tfactoryrequest& r) {
    auto* list = tvirtualcontrol::create<tvirtualdroplist>(r.form);
    if (list == nullptr) return nullptr;
    if (r.key == "FONTS") {
        list->rownumbers = 1;
        // The filler runs long after this request is gone, so it captures nothing and looks the
        // font service up when called. Without the service the list is simply empty.
        list->setfiller([] {
            tfonts* fonts = getfonts();
            if (fonts == nullptr) return std::string();
            fonts->setsource(tfonts::fromboth);
            return fonts->fontnames();
        });
    } else if (r.key == "FONTSIZE") {
        // The items text holds one choice per line, hence the commas become line breaks.
        list->setitems(copyreplacechar("6,7,8,9,10,11,12,14,16,18,20,22,24,26,28,36,48,72", ',', '\n'));
    } else if (!tvirtualcontrol::istabspec(r.extra)) {
        list->setitems(itemslines(r.extra));
    }
    return list;
}

tvirtualcontrol* makedropliststatic(tfactoryrequest& r) {
    auto* list = tvirtualcontrol::create<tvirtualdropliststatic>(r.form);
    if (list != nullptr && !tvirtualcontrol::istabspec(r.extra)) list->setitems(itemslines(r.extra));
    return list;
}

// A bound password keeps its slot as a secret, whatever type the caller asked for.
tvirtualcontrol* makepassword(tfactoryrequest& r) {
    // newcontrol reads the type back from the request once the maker has returned, so the change
    // made here is what reaches settype.
    r.type = tvirtualstorage::typesecret;
    return tvirtualcontrol::create<tvirtualpassword>(r.form);
}

template <class T> tvirtualcontrol* textview(tfactoryrequest& r) {
    T* view = tvirtualcontrol::create<T>(r.form);
    // A "TABS:" spec is not shown as text; newcontrol hands it to settabs during the finishing.
    if (view != nullptr && !tvirtualcontrol::istabspec(r.extra)) view->settext(r.extra);
    return view;
}

tvirtualcontrol* makecursor(tfactoryrequest& r) {
    return tvirtualcontrol::create<tvirtualmousecursor>(r.form);
}

// A "titlesmall" row with a top gap of 5 and a help text, then a grid for the group.
tvirtualcontrol* grouprows(tfactoryrequest& r, const std::string& title, const std::string& help) {
    // Both controls go through addcontrol and come back fully finished, which is why the callers
    // clear finish. The heading gets no handler; the request's handler and placement go to the
    // grid. A missing heading is tolerated, a missing grid is returned as null for the caller to
    // check.
    tvirtualcontrol* heading = r.form->addcontrol("titlesmall", captiontext(title), "", help, placerow, r.parent, {});
    if (heading != nullptr) heading->topgap = 5;
    return r.form->addcontrol("grid", "", "", "", r.placement, r.parent, r.handler);
}

tvirtualcontrol* makecursors(tfactoryrequest& r) {
    // Skips only the finishing, which the grid has already had in grouprows. If the request has a
    // slot, newcontrol still binds it to the returned grid.
    r.finish = false;
    tvirtualcontrol* grid = grouprows(r, "cursors", "Customisable cursor set");
    if (grid == nullptr) return nullptr;
    for (uint8_t kind = 0; kind <= 6; ++kind)
        if (tvirtualcontrol* cursor = grid->addchild("cursor", "", {}, placeleft)) cursor->setcursor(kind);
    return grid;
}

// Three titled grids of swatches bound to the look's colour slots; the result is the last grid.
tvirtualcontrol* makecolors(tfactoryrequest& r) {
    // As for the cursors, the grids and swatches are finished by their own calls, so the outer
    // request must not finish the last grid a second time.
    r.finish = false;
    struct swatch {
        const char* caption;
        int slot;
    };
    struct group {
        const char* title;
        const char* help;
        std::vector<swatch> swatches;
    };
    // The numbers are settings slots, so changing one ties its swatch to another stored setting.
    // Each title colour has the slot of the standard colour of the same name plus 200: "Hover" is
    // 11 and 211, "Font Disable" 14 and 214. The web colours have slots of their own.
    const group groups[] = {
        {"standard colors",
         "Customise set of display colors for standard controls",
         {{"Background", 0},
          {"Border", 1},
          {"Highlight", 2},
          {"Hover", 11},
          {"Font", 3},
          {"Font Highlight", 4},
          {"Font Disable", 14},
          {"Disable", 12},
          {"Disable Border", 13}}},
        {"title colors",
         "Customise set of display colors for title (important) controls",
         {{"Background", 200},
          {"Border", 201},
          {"Highlight", 202},
          {"Hover", 211},
          {"Font", 203},
          {"Font Highlight", 204},
          {"Font Disable", 214},
          {"Disable", 212},
          {"Disable Border", 213}}},
        {"web colors", "Customise set of web display colors", {{"link", 21}, {"active link", 22}}},
    };
    tvirtualcontrol* grid = nullptr;
    for (const group& g : groups) {
        grid = grouprows(r, g.title, g.help);
        // Ends the whole set at the first grid that can't be made; the groups built before it stay
        // on the form although the result is null.
        if (grid == nullptr) return nullptr;
        for (const swatch& s : g.swatches)
            r.form->newcontrol("color", captiontext(s.caption), "", "", placeleft, grid, {}, s.slot,
                               tvirtualstorage::typeint);
    }
    return grid;
}

// Needs a "PAGES" control made earlier on the same form. Without one it fills in failure, which
// makes newcontrol show the text and ask the program to quit; a null result without a failure text
// only makes newcontrol return null.
tvirtualcontrol* makeusermanagement(tfactoryrequest& r) {
    r.finish = false;
    auto* set = dynamic_cast<tvirtualpages*>(r.form->pageset);
    if (set == nullptr) {
        r.failure = escapemarkup("No control");
        return nullptr;
    }
    int slot = -1;
    tvirtualpage* page =
        set->addnewpage(captiontext("&help"), builtinicon("*help32*"), slot, tvirtualpages::kindpage, hinttext("Help"));
    if (page != nullptr) page->addchild("sysinfo", "", {}, placerow);
    return page;
}

// Each row holds the keyword, whether it is only a prefix, what the finishing does with the
// caption, whether a label goes in front, and the maker. Keywords must be in capitals, since the
// key is upper-cased before the search. The first matching row wins, so a new prefix row must not
// stand before an exact keyword that begins with it. Several keywords share a maker, which tells
// them apart by the request's key.
const tfactoryrow rows[] = {
    {"PAGE", false, captionset, labelled, &plain<tvirtualpage>},
    {"PAGES", false, captionset, labelled, &makepages},
    {"PAGES_", false, captionset, nolabel, &makepages},
    {"PAGESCROLL", false, captionset, nolabel, &plain<tvirtualpagescroll>},
    {"PAGEVSPLIT", false, captionset, labelled, &makesplit},
    {"ROWS", false, captionset, labelled, &plain<tvirtualrows>},
    {"COLOR", false, captionset, nolabel, &plain<tvirtualcolor>},
    {"COLORS", false, captionset, labelled, &makecolors},
    {"PAGEHSPLIT", false, captionset, labelled, &makesplit},
    {"PANEL", false, captionset, labelled, &plain<tvirtualpanel>},
    {"BARLET", false, captiondropped, nolabel, &makebarlet},
    {"GRID", false, captionset, labelled, &plain<tvirtualgrid>},
    {"TITLEGRID", false, captionset, nolabel, &maketitlegrid},
    {"CONTROL", false, captionset, labelled, &plain<tvirtualcontrol>},
    {"HEAD", false, captionset, nolabel, &plain<tvirtualhead>},
    {"HEADER", false, captionset, nolabel, &plain<tvirtualheader>},
    {"LABEL", false, captionset, nolabel, &makelabel},
    {"LABELSMALL", false, captionset, nolabel, &makelabel},
    {"LABELLINK", false, captionset, nolabel, &makelabellink},
    {"TITLE", false, captionset, nolabel, &maketitle},
    {"TITLESMALL", false, captionset, nolabel, &maketitle},
    {"BUTTON", false, captionset, nolabel, &makebutton},
    {"TOOLBUT", false, captionset, nolabel, &maketoolbutton},
    {"TICK", false, captionset, nolabel, &plain<tvirtualtick>},
    {"LINK", false, captionset, nolabel, &makelink},
    {"LLINK", false, captionset, nolabel, &makelink},
    {"GLYPH", false, captionset, labelledkept, &makeglyph},
    {"SEP", false, captiondropped, nolabel, &makesep},
    {"VSEP", false, captiondropped, nolabel, &makesep},
    {"FLASH", false, captionset, labelled, &plain<tvirtualflash>},
    {"MENUITEM", false, captionset, nolabel, &makemenuitem},
    {"SCROLLBAR", false, captionset, labelledkept, &plain<tvirtualscrollbar>},
    {"BASELIST", false, captionset, labelled, &plain<tvirtualbaselist>},
    {"LIST", false, captionset, labelled, &makelist},
    {"LISTB", false, captionset, labelled, &makelist},
    {"DROPLIST", false, captionset, labelled, &makedroplist},
    {"DROPLISTSTATIC", false, captionkept, labelled, &makedropliststatic},
    {"FONTS", false, captionset, labelled, &makedroplist},
    {"FONTSIZE", false, captionset, labelled, &makedroplist},
    {"EDIT", false, captionset, labelled, &plain<tvirtualedit>},
    {"PASSWORD", false, captionset, labelled, &makepassword},
    {"TEXT", false, captionset, labelled, &textview<tvirtualtext>},
    {"TEXTWRAP", false, captionset, labelled, &textview<tvirtualtextwrap>},
    {"PROGRESS", false, captionset, labelled, &plain<tvirtualprogress>},
    {"CHART", false, captionset, labelled, &plain<tvirtualchart>},
    {"PAINT", false, captionset, labelledkept, &plain<tvirtualpaint>},
    {"CAPTURE", false, captionset, labelledkept, &plain<tvirtualcapture>},
    {"CURSOR", false, captionset, labelled, &makecursor},
    {"CURSORS", false, captionset, labelled, &makecursors},
    {"USER MANAGEMENT", false, captionset, nolabel, &makeusermanagement},
    {"SB-", true, captionkept, nolabel, &makesystembutton},
    {"SL-", true, captionkept, nolabel, &makesystemlink},
};

bool matches(const tfactoryrow& row, const std::string& key) {
    // rfind with position 0 can match only at the start of the key, so "SB-" takes "SB-CLOSE" but
    // not "XSB-". A prefix row also takes the bare prefix.
    return row.prefix ? key.rfind(row.keyword, 0) == 0 : key == row.keyword;
}

// The toolkit's rows first, then those of the subsystems above it.
const tfactoryrow* findrow(const std::string& key) {
    for (const tfactoryrow& row : rows)
        if (matches(row, key)) return &row;
    for (const tfactoryrow& row : subsystemcontrolrows())
        if (matches(row, key)) return &row;
    return nullptr;
}

// Puts a control under a parent unless it has one.
void adopt(tvirtualcontrol* control, tvirtualcontrol* parent) {
    // A parent chosen by a maker stays, as for a glyph placed in the title. The parent pointer is
    // set only after the child list has taken the control, so the two sides agree.
    if (control->parent != nullptr || parent == nullptr) return;
    if (parent->children->add(control, true) >= 0) control->parent = parent;
}

// For keywords and requests that can't be met. newcontrol returns null after it, so its callers
// must still cope with a missing control.
void failandclose(const std::string& text) {
    showerror(text);
    requestquit();
}

} // namespace

void initnewcontrol(tvirtualcontrol* control, uint8_t placement) {
    if (control == nullptr) return;
    // The placement goes in before attach, so that attaching already finds it set.
    control->placement = placement;
    control->attach();
}

bool isfactorykeyword(const std::string& keyword) {
    const std::string key = uppercase(keyword);
    // "HIDDEN" and "*" have no table row and are handled inside newcontrol, so they are named
    // here. A keyword known only to createextensioncontrol gives false.
    return key == "HIDDEN" || key == "*" || findrow(key) != nullptr;
}

// Runs in a fixed order: label, control, finishing, settings binding. The result is null for
// "HIDDEN", for "*" without a caption, and when the control can't be made. A label is made before
// its control, so it stays on the form even if the control then fails.
tvirtualcontrol* tvirtualform::newcontrol(const std::string& keyword, const std::string& caption,
                                          const std::string& extra, const std::string& help, uint8_t placement,
                                          tvirtualcontrol* parent, const tnotifyevent& handler, int slot, int type,
                                          const std::string& defaulttext, const std::string& limits) {
    tvirtualcontrol* control = nullptr;
    try {
        // The request is the shared state between this method and the maker. It starts with finish
        // and bind on and with the root page standing in for a missing parent. Its caption is a
        // copy that may be cleared below while the caller's stays intact.
        tfactoryrequest r{this,      uppercase(keyword),
                          caption,   extra,
                          help,      parent != nullptr ? parent : rootpage,
                          placement, handler,
                          slot,      type,
                          true,      true,
                          {}};

        const tfactoryrow* row = findrow(r.key);
        // The caption label in front of the control; "*" makes the label alone.
        const labelrule rule = r.key == "*" ? labelled : row != nullptr ? row->label : nolabel;
        tvirtualcontrol* label = nullptr;
        if (!caption.empty() && rule != nolabel) {
            label = tvirtualcontrol::create<tvirtuallabelb>(this);
            if (label != nullptr) {
                adopt(label, r.parent);
                // The label is already among the children at this point, so a count above 1 means
                // something was there before it. The first label of a parent gets no gap.
                if (r.parent != nullptr && r.parent->children->count() > 1) label->topgap = 3;
                initnewcontrol(label, placement);
                label->setcaption(caption);
                label->hinttext = help;
            }
            // Once the label shows the caption the control must not show it again, so it is
            // emptied; under labelledkept both have it.
            if (rule != labelledkept) r.caption.clear();
        }

        if (r.key == "*") {
            control = label;
            r.finish = control != nullptr;
            // The label step has just cleared the caption, and the finishing will set it on the
            // control, which here is the label itself. Without this line the label would end up
            // blank.
            r.caption = caption;
        } else if (row != nullptr) {
            control = row->make(r);
            if (!r.failure.empty()) {
                failandclose(r.failure);
                return nullptr;
            }
            if (control == nullptr) return nullptr;
        } else if (r.key != "HIDDEN") {
            // Reached for keywords without a table row. "HIDDEN" skips this branch as well: it
            // makes no control and goes straight on to the settings binding, so a slot can get its
            // type, limits and default with nothing on the form.
            std::string extcaption = r.caption;
            if (!createextensioncontrol(this, r.key, extcaption, extra, placement, r.parent, handler, r.slot, r.type,
                                        defaulttext, limits, control)) {
                failandclose(captiontext("undefined control") + " [" + r.key + "]");
                return nullptr;
            }
            r.caption = extcaption;
        }

        // The common finishing.
        if (control != nullptr && r.finish) {
            // Adopting comes before initnewcontrol so that the control has its parent when it is
            // attached.
            adopt(control, r.parent);
            initnewcontrol(control, placement);
            control->onclick = handler;
            const captionrule captionas = row != nullptr ? row->caption : captionset;
            if (captionas == captionset)
                control->setcaption(r.caption);
            else if (captionas == captiondropped)
                control->setcaption("");
            // Tests the caller's extra text for any keyword, so makers only have to leave a tab
            // spec alone.
            if (tvirtualcontrol::istabspec(extra)) control->settabs(extra);
            // An empty help text leaves a hint that the maker has set.
            if (!help.empty()) control->hinttext = help;
        }

        // The settings binding.
        if (r.slot >= 0 && r.bind) {
            // Uses the slot and type from the request, which may differ from the arguments by now.
            // Without a storage service the control still gets its slot number below.
            if (tvirtualstorage* storage = getstorage()) {
                storage->settype(r.slot, r.type);
                if (!limits.empty()) storage->setlimits(r.slot, limits);
                if (!defaulttext.empty()) storage->setdefault(r.slot, defaulttext);
            }
            if (control != nullptr) control->sysptr = r.slot;
        }
        // A bound scrollbar runs between its slot's limits.
        if (auto* bar = dynamic_cast<tvirtualscrollbar*>(control); bar != nullptr && !limits.empty()) {
            int32_t minimum = 0, maximum = 0;
            tvirtualstorage::readintlimits(limits, minimum, maximum);
            // The bar keeps its current position and takes only the new ends. This depends on the
            // limits text alone, so it also happens for a scrollbar without a slot.
            bar->setparams(minimum, bar->position, maximum, false);
        }
        return control;
    } catch (...) {
        // After an exception the caller gets whatever was made so far: null, or a control whose
        // finishing or binding may be incomplete.
        swallowed();
        return control;
    }
}

tvirtualcontrol* tvirtualform::addcontrol(const std::string& keyword, const std::string& caption,
                                          const std::string& extra, const std::string& help, uint8_t placement,
                                          tvirtualcontrol* parent, const tnotifyevent& handler) {
    // Leaves slot, type, default text and limits at newcontrol's default arguments.
    return newcontrol(keyword, caption, extra, help, placement, parent, handler);
}

tvirtualcontrol* tvirtualform::addlink(const std::string& caption, const std::string& glyph, const std::string& help,
                                       const tnotifyevent& handler) {
    // Goes through the "link" keyword, so the link lands in the form's title when there is one;
    // the root page and placenone given here count only on a form without a title.
    return addcontrol("link", caption, glyph, help, placenone, rootpage, handler);
}

} // namespace tolvex
