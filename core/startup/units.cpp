/*
 * Guards the start and end of the program's units and keeps the label table. A unit's first entry
 * runs frameworkstartup and its matching last exit runs frameworkshutdown; nested calls only move
 * the counter. The framework unit also fills the labels on entry and clears them on exit, and
 * frameworklabel reads them in between.
 */
#include "core/startup/units.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/startup.h"

#include <map>

namespace tolvex {

namespace {

// Each unit has its own counter. From 0, a first enter gives true and leaves -1, a second gives
// false and leaves -2; the first leave then gives false, and the second finds -1, gives true and
// is back at 0.
unitcounter coredataunit, frameworkunit;
std::map<std::string, std::string> labels;

// clang-format off
const char* const captionlabels[] = {
    "bytes", "connections", "offline", "online", "hits", "errors", "bandwidth", "yes", "no", "program", "name",
    "mode", "version", "description", "category", "custom language", "primary language", "size", "security",
    "publisher", "instance", "infrastructure", "encryption", "system folder", "temporary folder", "disk access",
    "read only", "read / write", "file remaps", "virtual", "images", "system images", "animations", "clicks",
    "key strokes", "dimensions", "time", "boot", "up", "timer", "tick count", "load", "network",
    "local network online", "codes", "lookup", "mappings", "threads", "instructions executed", "in", "out",
    "requests", "local printer(s)", "shareable services", "code", "server", "server thread", "client", "orientated",
    "controls", "system", "active", "created", "destroyed", "custom", "count", "successful", "not found",
    "miscellaneous", "address", "total", "information", "coverage", "language", "primary", "error", "realtime help",
    "unused", "original instance", "rate", "queue", "statistics", "status", "alive", "user address", "home", "local",
    "bookmarks", "settings", "internet"};
// "h" serves twice: a height and hours.
const char* const lowerlabels[] = {"x", "y", "w", "h", "lines", "wk", "dy", "m", "s", "ms", "bit", "proxy-ip",
                                   "transaction-time", "client-host"};
const char* const upperlabels[] = {"kb", "mb", "gb", "id", "TCP", "UDP"};
const char* const markuplabels[] = {"No help present", "GUI", "AM", "PM", "IP"};
// clang-format on

} // namespace

void setframeworklabels() {
    // Starting empty makes a repeated call rebuild the whole table. The lists are applied in turn,
    // so a word placed in two of them would end with the form of the later one.
    labels.clear();
    for (const char* w : captionlabels)
        labels[w] = captiontext(w);
    for (const char* w : lowerlabels)
        labels[w] = lowercase(escapemarkup(w));
    labels["client-ip"] = lowercase(escapemarkup(captiontext("client-ip")));
    for (const char* w : upperlabels)
        labels[w] = uppercase(escapemarkup(w));
    for (const char* w : markuplabels)
        labels[w] = escapemarkup(w);
    labels["b"] = "b"; // the byte unit, as it stands
}

bool enterunit(unitcounter& unit) {
    if (!unit.enter()) return false;
    frameworkstartup();
    return true;
}

bool leaveunit(unitcounter& unit) {
    if (!unit.leave()) return false;
    frameworkshutdown();
    return true;
}

std::string componentline(const std::string& name, const std::string& version, const std::string& description) {
    return captiontext(name) + "\t" + version + " - " + captiontext(description) + "\r\n";
}

void coredataunitinit() {
    enterunit(coredataunit);
}

void coredataunitfin() {
    leaveunit(coredataunit);
}

void frameworkunitinit() {
    // Only the outermost entry goes on, so nested initialisations don't add the component line
    // again.
    if (!enterunit(frameworkunit)) return;
    // A failure here stays inside: the counter has already moved, so the unit still counts as
    // entered and its finalisation is still due.
    try {
        setframeworklabels();
        // The new line goes in front of what componentlist already holds.
        componentlist =
            componentline("Quillon Engine", "3.00.26025 / 01FEB2012", "virtual control management") + componentlist;
    } catch (...) {
        swallowed();
    }
}

void frameworkunitfin() {
    // leaveunit returns after frameworkshutdown, so the labels can still be looked up while the
    // framework goes down.
    if (leaveunit(frameworkunit)) labels.clear();
}

const std::string& frameworklabel(const std::string& word) {
    // The function returns a reference, so an unknown word needs an empty string that outlives the
    // call. A reference to a found label is valid only until the table is cleared; copy the text
    // to keep it longer.
    static const std::string none;
    auto it = labels.find(word);
    return it == labels.end() ? none : it->second;
}

} // namespace tolvex
