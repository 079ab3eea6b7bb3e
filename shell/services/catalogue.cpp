#include "core/services/catalogue.h"

#include "core/general/generalroutines.h"
#include "core/startup/programvalues.h"

namespace tolvex {

namespace {

// The order list; empty until the built-in programs join the build.
std::vector<tcatalogueentry>& catalogue() {
    static std::vector<tcatalogueentry> entries;
    return entries;
}

constexpr int orderlistlength = 33;

} // namespace

std::string programlist(const std::string&) {
    return {};
}
std::string programdescription(const std::string&) {
    return {};
}

bool programcatalogue(const std::string& sw, tcatalogueentry& entry) {
    entry = tcatalogueentry{};
    entry.date = "01FEB2012";
    const std::string key = lowerascii(sw);
    for (const tcatalogueentry& e : catalogue()) {
        if (lowerascii(e.programswitch) != key || e.title.empty()) continue;
        entry = e;
        if (entry.summary.empty()) entry.summary = entry.description;
        return true;
    }
    return false;
}

bool programswitch(int position, std::string& sw) {
    sw.clear();
    if (position < 0 || position >= orderlistlength || size_t(position) >= catalogue().size()) return false;
    sw = catalogue()[size_t(position)].programswitch;
    return true;
}

bool programhelp(const std::string& sw, std::string& help) {
    tcatalogueentry entry;
    const bool found = programcatalogue(sw, entry);
    help = entry.help;
    return found;
}

bool canrunnewinstance() {
    tcatalogueentry entry;
    return programcatalogue(activeswitch, entry) && (entry.flags & 128) != 0 && standardinstance;
}

void settestcatalogue(std::vector<tcatalogueentry> entries) {
    catalogue() = std::move(entries);
}

} // namespace tolvex
