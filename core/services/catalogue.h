// The catalogue of the programs one executable can be: the clock under its product name and
// the built-in programs, setup, removal, the launcher menu and help, each reached by its
// switch. The table is compiled in; every lookup lower-cases the switch first.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

// Flag bits of an entry.
enum catalogueflags : int {
    inlaunchmenu = 1,     // listed in the head bar's launcher menu
    builtinprogram = 2,   // listed by programlisthtml and grouped in the launcher menu
    launchlinked = 4,     // started from the launcher menu linked to a host that takes requests
    startable = 8,        // the framework start-up accepts the switch
    setuptype = 16,       // no program options, no page tabs
    mayautostart = 32,    // may start with the computer
    singleinstance = 64,  // a second start stops while the first holds its marker
    runsnewinstance = 128 // "Run new program instance" in the launcher menu
};

// One entry as a lookup gives it.
struct tcatalogueentry {
    std::string programswitch; // "/pix"; empty for the product itself
    std::string title, smallicon, largeicon, version, date, description, summary, help, name;
    int flags = 0;
};

// The one place the table lives: the entry of a switch (compared ignoring case). Not found:
// every field empty but the date, flags 0.
bool programcatalogue(const std::string& programswitch, tcatalogueentry& entry);
// The switch at a position 0 to 32 of the order list; false with an empty switch otherwise.
bool programswitch(int position, std::string& programswitch);
std::string programtitle(const std::string& programswitch);
// The title and large icon (the start-up takes the running program's from it).
bool programtitleandicon(const std::string& programswitch, std::string& title, std::string& icon);
bool findprogramdescription(const std::string& programswitch, std::string& description);
std::string programdescription(const std::string& programswitch);
std::string programversion(const std::string& programswitch);
// The help text, still encoded (only the product's entries carry one).
bool programhelp(const std::string& programswitch, std::string& help);
// Whether the switch has an entry, with its flags.
bool isprogramswitch(const std::string& programswitch, int& flags);
// The entry exists and has flag bit 0 to 7 (false for a higher bit).
bool programhasflag(const std::string& programswitch, int bit);
bool issingleinstance(const std::string& programswitch);
// The current switch's entry has flag 128 and the instance is a standard one.
bool canrunnewinstance();
// The help that the current switch asks for: "/help" takes its argument ("~/pix:intro" names
// another program and a topic). True when there is help text; decoded when asked.
bool resolvehelp(std::string& program, std::string& help, std::string& title, std::string& topic, bool decode);
bool hasprogramhelp();
// The listed programs in order, each after the item prefix, joined by the separator; with
// links each runs the program file with its switch and shows its small icon.
std::string programlisthtml(const std::string& itemprefix, const std::string& separator, bool numbered,
                            bool withlinks, bool withoutproduct);
// In a packed program copy (unless it carries clock data): "Option "<parameter>" not available",
// then the program stops. The parameter is the one being read: the typed one, or the switch the
// copy's own pack names when nothing was typed.
void refusepackedswitch(const std::string& parameter);

namespace catalogue {
// The entry's name: the switch without its "/" ("pix"); empty for the product's entries.
// (Kept apart from the framework's own program name, which is a value of the running program.)
std::string programname(const std::string& programswitch);
} // namespace catalogue

// Replaces the catalogue, in order-list order (tests); an empty list restores the built-in one.
void settestcatalogue(std::vector<tcatalogueentry> entries);

} // namespace tolvex
