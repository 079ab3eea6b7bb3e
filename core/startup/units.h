// The program's four code units (core data, network, clock, framework) start and end in this
// order and its reverse. Each initialisation starts the framework first, each finalisation
// shuts it down first; the framework unit also keeps the label texts of the information and
// diagnostics pages and its line of the component list.
#pragma once

#include <string>

namespace tolvex {

// A unit's guard: its initialisation works when the counter was 0 and lowers it; its
// finalisation raises it and works when it was -1.
struct unitcounter {
    int count = 0;
    bool enter() { return count-- == 0; }
    bool leave() { return count++ == -1; }
};

// A unit's initialisation starts the framework first, its finalisation shuts it down first;
// each answers whether the unit's own work is due.
bool enterunit(unitcounter& unit);
bool leaveunit(unitcounter& unit);
// A line of the component list: the name's caption, a tab, the version with its date, " - ",
// the description's caption and CR LF.
std::string componentline(const std::string& name, const std::string& version, const std::string& description);

void coredataunitinit();
void coredataunitfin();
void frameworkunitinit();
void frameworkunitfin();

// Fills the label texts (the framework unit's initialisation does).
void setframeworklabels();
// The label text of a source word ("bytes" gives "Bytes", "kb" gives "KB", "AM" stays "AM");
// empty for a word that is no label or while the framework unit is not initialised.
const std::string& frameworklabel(const std::string& word);

} // namespace tolvex
