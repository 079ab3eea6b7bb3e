/*
 * Sets up a markup viewer with its child parts, ties it to timers and scroll bars, and takes it
 * all down again. The constructor makes fonts and parser state before the child controls and
 * starts the two timers last, so a tick finds the parts in place. A child page draws the document
 * and takes the input, and both scroll bars report to one handler that shifts or repaints that
 * child. The display setters only raise flags, so no layout happens inside them. Role presets come
 * from tables with one column of characters per preset.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "toolkit/icons/systemimages.h"

#include "audio/media/mediacontrol.h"
#include "core/containers/tdynamictext.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "imaging/formats/bitmapenhanced.h"
#include "net/web/virtualfiles.h"
#include "pageviewer/services/pagehub.h"
#include "core/services/getters.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

tpageviewer::tpageviewer(tvirtualform* owner)
    : tvirtualpage(owner), internalfiles(std::make_unique<tvirtualfiles>()),
      overrides(std::make_unique<tdynamicvars>()), stored(std::make_unique<tdynamicvars>()),
      metavalues(std::make_unique<tdynamictext>()) {
    border = 0;
    printable = 1;
    setinteraction(interacthover | interactfocus);
    tooltiptext = "Dodurov Ozizave | Right click for menu or press \"CTRL+M\"";
    try {
        fonts[0] = new tfontmap();
        fonts[1] = new tfontmap();
        // Measured when the first page is parsed or laid out: a hidden viewer may never be.
        resetfonts("times new roman", "courier new", false);
        sethome();
        resetparser();
        makeparts();
        // The count is shared by the viewers of the process and is not lowered when one goes, so
        // the names run v1, v2, v3 without reuse.
        static int32_t instances = 0;
        instancename = "v" + std::to_string(++instances);
        if (tpagehub* hub = getpagehub()) hubslot = hub->allocpage();
        updatetoolbar();
        if (tmt* timers = gettimers()) {
            repainttimer = timers->addtimer(true, notifyof<&tpageviewer::repainttick>(this), 20 * msfixed);
            ticktimer = timers->addtimer(true, notifyof<&tpageviewer::tick>(this), 100 * msfixed);
        }
    } catch (...) {
        // An exception stops here, so the object counts as constructed and its destructor still
        // runs and frees the fonts. Fields set after the failing step keep their defaults, such as
        // a timer number of 0.
        swallowed();
    }
}

namespace {

// The picture of an image that failed: a red cross on a white field that is its key colour.
std::unique_ptr<tbitmapenhanced> makebadimage() {
    auto b = std::make_unique<tbitmapenhanced>(16, 16);
    b->clear(0xFFFFFF);
    for (int i = 2; i < 14; ++i) {
        // One diagonal runs from (2, 2) to (13, 13), the other from (13, 2) to (2, 13), which
        // leaves two white pixels on each side.
        b->setpixel(i, i, 0x0000FF);
        b->setpixel(15 - i, i, 0x0000FF);
    }
    b->info.transparent = 1;
    return b;
}

} // namespace

void tpageviewer::makeparts() {
    badimage = makebadimage();
    // Without a form only the bad image exists; content and both bars stay null.
    if (form == nullptr) return;
    content = tvirtualcontrol::create<tvirtualpage>(form);
    if (content != nullptr) {
        content->parent = this;
        children->add(content, true);
        content->placement = placenone;
        content->attach();
        content->border = 0;
        content->partofparent = 1;
        // The content takes the presses, the focus and so the wheel; its hover is its own.
        content->setinteraction(interactfocus);
        content->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintcontent(c, canvas); };
        content->oninput = notifyof<&tpageviewer::oncontentinput>(this);
        content->onwheel = notifyof<&tpageviewer::oncontentwheel>(this);
        content->onautorepeat = notifyof<&tpageviewer::oncontentrepeat>(this);
        content->setvisible(true);
    }
    maketoolbar();
    vscroll = addpartscrollbar(this, true, "");
    hscroll = addpartscrollbar(this, false, "");
    for (auto* bar : {vscroll, hscroll}) {
        if (bar == nullptr) continue;
        // The range is zeroed before the handler is attached, so this first setting does not reach
        // onbarscroll.
        bar->setparams(0, 0, 0, false);
        bar->onchange = notifyof<&tpageviewer::onbarscroll>(this);
    }
}

void tpageviewer::onbarscroll(tobjectex*) {
    if (dying || scrollquiet != 0) return;
    scrolled();
    updatevisible();
    // A scroll alone keeps the back buffer: it shifts, and so do the pixels on screen.
    partialpaint = false;
    // When scrollinplace answers true the pixels have already moved, and invalidating as well
    // would repaint the whole view for nothing.
    if (content != nullptr && content->canpaint() && !scrollinplace()) content->invalidate();
}

tpageviewer::~tpageviewer() {
    try {
        // The timers go first, so that no tick reaches a viewer whose parts are being torn down.
        // An empty slot casts to null and skips the step.
        if (auto* timers = dynamic_cast<tmt*>(timersslot))
            for (int timer : {repainttimer, ticktimer})
                if (timer != 0) timers->removetimer(timer);
        if (auto* hub = dynamic_cast<tpagehub*>(pagehubslot)) hub->freepage(hubslot);
        stopsound();
        soundplayer.reset();
        teardown();
        freeretired(true);
        freeresourceimages();
    } catch (...) {
        swallowed();
    }
    // This stands outside the try block, so the fonts are freed even when a step above threw.
    // Unfilled slots are null, which delete accepts.
    for (auto*& slot : fonts) {
        delete slot;
        slot = nullptr;
    }
}

namespace {

// One row per flag of the role presets: column n - 1 holds preset n's value, "1" set.
struct presetrow {
    bool tpageviewer::*flag;
    const char* values;
};
struct presetbyte {
    uint8_t tpageviewer::*flag;
    const char* values;
};

// Each string needs 13 characters, because setpreset indexes it without a length test. The first
// row has "1" at places 3, 4 and 13, so those presets set loadwhenshown and the others clear it;
// the blank last row clears acceptonclick for each preset.
const presetrow presetflags[] = {
    {&tpageviewer::loadwhenshown, "  11        1"},  {&tpageviewer::plainnotices, "          1  "},
    {&tpageviewer::quietupdates, "   1         "},   {&tpageviewer::generated, "  11         "},
    {&tpageviewer::layoutatonce, "1            "},   {&tpageviewer::reopeninternal, " 11111111   1"},
    {&tpageviewer::openall, "1 11       11"},        {&tpageviewer::showtoolbar, "111  1111    "},
    {&tpageviewer::listdrives, "111  1111  1 "},     {&tpageviewer::listfolders, "111  1111  1 "},
    {&tpageviewer::listfiles, "111  11    1 "},      {&tpageviewer::choosefile, "     11      "},
    {&tpageviewer::choosefolder, "       11    "},   {&tpageviewer::mustexist, "      11     "},
    {&tpageviewer::confirmreplace, "     1       "}, {&tpageviewer::shownamebar, "     11      "},
    {&tpageviewer::showformats, "     11      "},    {&tpageviewer::acceptonclick, "             "},
};
const presetbyte presetbytes[] = {
    {&tpageviewer::briefmenu, "   1     1111"},    {&tpageviewer::offerbookmarks, "11         1 "},
    {&tpageviewer::offerhome, "111  1111  1 "},    {&tpageviewer::offernewfolder, "11   1111  1 "},
    {&tpageviewer::offerexplore, "11   1111  1 "}, {&tpageviewer::offerfavourites, "11         1 "},
    {&tpageviewer::offerpaste, "11   1111  1 "},   {&tpageviewer::offersource, "11         1 "},
    {&tpageviewer::offeraddress, "11         1 "}, {&tpageviewer::offerservicesmap, "111          "},
    {&tpageviewer::offermonitor, "111          "}, {&tpageviewer::offerproxy, "111          "},
};
const char presetheadings[] = "*** *****  * "; // "*" or empty

} // namespace

void tpageviewer::setpreset(int n) {
    try {
        if (n >= 1 && n <= 13) {
            const int column = n - 1;
            // A blank is written as false rather than skipped, so nothing in these rows carries
            // over from an earlier preset.
            for (const auto& row : presetflags)
                this->*row.flag = row.values[column] == '1';
            for (const auto& row : presetbytes)
                this->*row.flag = row.values[column] == '1' ? 1 : 0;
            heading = presetheadings[column] == '*' ? "*" : "";
            // Only these two set it; no preset clears it.
            if (n == 4 || n == 13) noactivity = true;
        }
        // The number is cut to eight bits, so 300 is kept as 44. The toolbar follows last because
        // it has to see the new flags.
        preset = static_cast<uint8_t>(n);
        layouttoolbar();
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::sethome(const std::string& address) {
    fulladdress(address.empty() ? "*" : address, homeaddress);
}

// A hidden viewer gets layoutneeded alone; relayoutpending is raised only while it is visible.
void tpageviewer::setshowimages(bool on) {
    showimages = on;
    if (visible) relayoutpending = true;
    layoutneeded = true;
}

void tpageviewer::setplaysounds(bool on) {
    playsounds = on;
    // The chosen sound is forgotten when switching on as well as off.
    soundindex = -1;
    if (visible) relayoutpending = true;
    layoutneeded = true;
}

void tpageviewer::setusepagecolors(bool on) {
    usepagecolors = on;
    if (visible) relayoutpending = true;
    layoutneeded = true;
}

// Calls nest: after two enters and one leave the viewer is still modal. A surplus leave is
// ignored, so the depth stays at 0 or above.
void tpageviewer::setmodal(bool enter) {
    if (enter)
        ++modaldepth;
    else if (modaldepth > 0)
        --modaldepth;
}

bool tpageviewer::ismodal() const {
    return modaldepth > 0 || keydown_;
}

bool tpageviewer::isbinary(const std::string& text) {
    int controls = 0;
    // The bytes are read as unsigned, since with a signed char those from 128 up would be negative
    // and count as controls. Tab, LF and CR are exempt, and the twentieth other control byte
    // decides, so 19 of them still pass as text.
    for (unsigned char c : text) {
        if (c < 32 && c != '\t' && c != '\n' && c != '\r' && ++controls >= 20) return true;
    }
    // Picture signatures of the formats that are not text.
    static const std::string signatures[] = {"GIF8", std::string("\x89PNG", 4), std::string("\xFF\xD8\xFF", 3)};
    // compare stops at the end of a short text, so one shorter than a signature, even an empty
    // one, simply does not match.
    for (const auto& s : signatures)
        if (text.compare(0, s.size(), s) == 0) return true;
    return false;
}

void tpageviewer::resourcedata(int n, std::string& out) const {
    // An index outside the list, such as the -1 of an unset resource, gives an empty text.
    out.clear();
    if (n >= 0 && n < static_cast<int>(resdata.size())) out = resdata[n];
}

void tpageviewer::titleoruntitled(std::string& out) const {
    out = title.empty() ? "Untitled" : title;
}

void tpageviewer::titleor(const std::string& text, std::string& out) const {
    // Only the fallback text goes through safefilename; a title is handed out as it stands.
    out = title.empty() ? safefilename(text, false) : title;
}

void tpageviewer::currentaddress(std::string& out) const {
    fulladdress(currentaddressvalue, out);
}

} // namespace tolvex
