// The base of every built-in program's page: the order of its construction, the state text it
// keeps in its settings slot, its toolbar of link buttons, its embedded viewer, the rules of
// its tick and the order in which it is freed. Also the small pieces its status pages share.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tdynamictext;
class tpageviewer;
class tpopmenu;
class tvirtualform;
class tvirtuallink;
class tvirtualpages;

class ttoolpage : public tvirtualpage {
public:
    // What a page does when its slot is below 0: the "Invalid sysptr" error, the caption of
    // "Index out of range", or a plain system box and a stop of the program; noslot for the
    // pages that take no slot at all.
    enum class slotcheck : uint8_t { invalidsysptr, indexoutofrange, stopprogram, noslot };
    // Tick rules, combined: no work while the controller builds the window, none while hidden.
    enum : uint8_t { tickalways = 0, tickafterstart = 1, tickwhenshowing = 2 };

    explicit ttoolpage(tvirtualform* owner);
    // Runs after the page's own destructor, which tears the page down and frees what it owns
    // first; here the pop-up menu goes, then the page's children and viewers.
    ~ttoolpage() override;

    tvirtualpages* formpages = nullptr; // the form's page set, nil without one
    tvirtualcontrol* toolbar = nullptr;
    tpageviewer* viewer = nullptr;
    tpopmenu* popmenu = nullptr;
    // The page keeps a state text in slot sysptr (declared a text slot).
    bool hasstate = false;

    // Steps 2 to 4: a full-width row stretched over the parent's height, bound to the slot
    // (a text slot when the page keeps a state text), then the checks. The form's page set.
    tvirtualpages* begintoolpage(int slot, slotcheck check = slotcheck::invalidsysptr, bool statetext = false);
    // Step 5 for tab pages: the given caption and icon, else the default caption (through
    // captiontext) and the page's built-in icon (the program's icon when none is given).
    void addtab(const std::string& caption, const std::string& icon, const std::string& defaultcaption,
                const std::string& hint, const std::string& builtinicon = "");

    // Step 6: the "titlegrid" toolbar and its link buttons, all going to onbutton. Caption and
    // hint pass through captiontext and hinttext; a button without caption shows its glyph.
    tvirtualcontrol* maketoolbar();
    tvirtuallink* addtoolbutton(const std::string& caption, const std::string& glyph, const std::string& hint,
                                tvirtualcontrol* row = nullptr);
    // A "vsep" between groups, and a "barlet" that holds a sub-row of buttons.
    tvirtualcontrol* addtoolseparator(tvirtualcontrol* row = nullptr);
    tvirtualcontrol* addbarlet(tvirtualcontrol* row = nullptr);
    virtual void onbutton(tobjectex* sender);

    // Step 7: the viewer on the form, embedded in host (the page's client page when nil),
    // filling the rest of its height, in its role; with commands, the text after "uc.cmd?" of
    // its activated internal addresses goes to oncommand.
    tpageviewer* makeviewer(int preset = 13, bool commands = false, tvirtualpage* host = nullptr);
    virtual void oncommand(const std::string& command);

    // The state text. Reading: nothing below slot 0; the default lines, then the stored text,
    // parsed as one, so a stored name wins over its default and the last of two wins.
    virtual std::string statedefaults() const { return {}; }
    virtual void applystate(tdynamictext&) {}
    virtual void storestate(tdynamictext&) {}
    bool readstate();
    bool writestate();
    // Phase 1 writes the state text, phase 2 reads it back (pages with a state text only).
    void settingsnotify(int phase) override;
    // A stored number clamped into the range; the fallback when it is no number.
    static int stateint(tdynamictext& state, const std::string& name, int low, int high, int fallback);
    static bool stateflag(tdynamictext& state, const std::string& name);
    // Paths in portable form: the program's own drive letter in lower case.
    static std::string statepath(tdynamictext& state, const std::string& name);
    static void setstatepath(tdynamictext& state, const std::string& name, const std::string& path);

    // Whether the tick may do its work under the rules: never once the program is closing.
    bool maytick(uint8_t rules) const;

    // Whether the address would run a command of the viewer.
    bool iscommandaddress(const std::string& address) const;
    // The viewer's document: what it was last given until that has loaded, then its data.
    std::string viewerdocument() const;

    // The options the document viewers share: page break markers, word wrap and the word count.
    enum : int32_t { tagwordwrap = 505, tagwordcount = 506, tagmarkers = 510 };
    // A menu entry with its tick when ticked.
    static void addtickeditem(std::string& menu, const char* caption, bool ticked, const char* hint, int32_t tag);
    void addvieweroptions(std::string& menu, bool wordcount);
    // The word count as the note shows it: "1 word", "1,234 words".
    static std::string wordcounttext(const std::string& text);
    // Carries out one of those options, the word count over the document; false for another tag.
    bool vieweroption(int32_t tag, const std::string& document);

    // Shows the markup in the viewer when it differs from what it showed last.
    void showstatusmarkup(const std::string& markup);
    std::string statustext;
};

// Every action runs with the viewer modal, and leaves it so however it ends.
class modalsection {
public:
    explicit modalsection(tpageviewer* viewer);
    ~modalsection();
    modalsection(const modalsection&) = delete;
    modalsection& operator=(const modalsection&) = delete;

private:
    tpageviewer* viewer_;
};

// A scrolling child page of the page; its inner page (the page itself when none was made).
tvirtualpage* scrollingpage(tvirtualpage* page);
// The local network as the status pages show it: online with the prefix and its class, or
// offline with the close glyph.
std::string intranetaccesstext();
// One "<arrow>" row of a status page: the caption, the value at 30 %, a line break.
std::string statusrow(const std::string& caption, const std::string& value);
// A decimal text clamped into the range (out-of-range values too); the fallback when it is no
// number.
int boundednumber(const std::string& text, int low, int high, int fallback);

} // namespace tolvex
