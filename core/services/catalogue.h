// The catalogue of built-in programs as the general routines and the launcher menu see it.
// The programs are not part of this build yet, so the catalogue is empty; tests put in a
// catalogue of their own.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

// The available programs' titles joined by the separator.
std::string programlist(const std::string& separator);
// The description of the program behind a switch ("/setup").
std::string programdescription(const std::string& programswitch);

// One program of the catalogue. Flags: 1 listed in the launcher menu, 2 a built-in program,
// 4 may start linked to its host, 8 listed outside a standard instance, 128 may run a new
// instance.
struct tcatalogueentry {
    std::string programswitch; // "/pix"; empty for the product itself
    std::string title, smallicon, largeicon, version, date, description, summary, help, name;
    int flags = 0;
};

// The entry of a switch (compared ignoring case); false, with every field empty, for none.
bool programcatalogue(const std::string& programswitch, tcatalogueentry& entry);
// The switch at a position 0 to 32 of the order list; false with an empty switch for others.
bool programswitch(int position, std::string& programswitch);
// The switch's help text (still encoded, empty when it has none); false without an entry.
bool programhelp(const std::string& programswitch, std::string& help);
// Another copy of the running program may start: its entry has flag 128 and the instance is
// a standard one.
bool canrunnewinstance();

// Replaces the catalogue, in order-list order (tests); an empty list restores the built-in one.
void settestcatalogue(std::vector<tcatalogueentry> entries);

} // namespace tolvex
