/*
 * Holds names and their data in two parallel lists that share one index. Clearing an entry empties
 * both cells but keeps the slot, so other indices stay put and add can fill the gap before it
 * grows the lists. Loading is left to io_, which receives this archive along with the data.
 * Exceptions in load, add and the scanning methods end as ordinary failure or partial results.
 */
#include "core/containers/tnamevalue.h"

#include <algorithm>

#include "core/containers/tdualmask.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/pathtexts.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"

namespace tolvex {

namespace {
// Far beyond any archive the program writes; outside data cannot make more names.
constexpr int defaultmaxcount = 1000000;
} // namespace

tnamevalue::tnamevalue() : io_(newio()), maxcount_(defaultmaxcount) {}

tnamevalue::~tnamevalue() = default;

void tnamevalue::setkind(int kind) {
    kind_ = kind == 3 || kind == 4 || kind == 5 ? kind : 4;
}

void tnamevalue::setmaxcount(int n) {
    // A bound below the current count removes nothing; it only stops add from growing the lists.
    maxcount_ = std::clamp(n, 0, defaultmaxcount);
}

bool tnamevalue::load(int targetkind, const std::string& data, std::string& error) {
    if (!io_) {
        error = "Out of memory";
        return false;
    }
    try {
        std::string work = data;
        return io_->unwrap(work, this, targetkind < 0 ? 4 : targetkind, error);
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

int tnamevalue::indexof(const std::string& name) const {
    // The guard matters because find with an empty name answers a freed slot, which would make an
    // empty name look present.
    return name.empty() ? -1 : find(name);
}

int tnamevalue::find(const std::string& name) const {
    return names_.count() > 0 ? names_.find(0, name) : -1;
}

// An existing name is answered with its data untouched. With "a", "" and "c" stored, adding "b"
// answers 1 and adding "d" after that answers 3. The limit applies only to growth, so a full
// archive still reuses freed slots.
int tnamevalue::add(const std::string& name) {
    if (name.empty()) return -1;
    try {
        int index = find(name);
        if (index >= 0) return index;
        index = find(std::string());
        if (index < 0) {
            if (count() >= maxcount_) return -1;
            index = count();
        }
        names_.setitem(index, name);
        data_.setitem(index, std::string());
        // Reading the name back confirms that the list really stored it before the index is handed
        // out.
        return names_.item(index) == name ? index : -1;
    } catch (...) {
        swallowed();
        return -1;
    }
}

std::string tnamevalue::data(const std::string& name) const {
    const int index = indexof(name);
    return index >= 0 ? data_.item(index) : std::string();
}

std::string* tnamevalue::dataref(int index) {
    return index >= 0 && index < count() ? data_.cell(index) : nullptr;
}

std::string tnamevalue::nameat(int index) const {
    return names_.item(index);
}

void tnamevalue::clearat(int index) {
    if (index < 0 || index >= count()) return;
    names_.setitem(index, "");
    data_.setitem(index, "");
}

std::string tnamevalue::namelist(const std::string& separator, bool display) const {
    std::string list;
    try {
        for (int i = 0; i < count(); ++i) {
            const std::string name = names_.item(i);
            if (name.empty()) continue;
            std::string shown = name;
            if (display) {
                shown = titlecase(stripext(extractname(shown)));
                // A name that shortens to nothing is left out, so the display list has no blank
                // items.
                if (shown.empty()) continue;
            }
            list += shown + separator;
        }
    } catch (...) {
        // The names gathered before the failure are still returned.
        swallowed();
    }
    return list;
}

int tnamevalue::findmask(const std::string& include, const std::string& exclude) const {
    try {
        tdualmask mask;
        mask.setmasks(include, exclude);
        for (int i = 0; i < count(); ++i) {
            const std::string name = names_.item(i);
            // Freed slots are passed over, otherwise an include list of "*" could answer one of
            // them.
            if (!name.empty() && mask.matches(name)) return i;
        }
    } catch (...) {
        swallowed();
    }
    return -1;
}

} // namespace tolvex
