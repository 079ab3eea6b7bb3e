/*
 * Builds up to two mask sets from texts and tests names against them, where an absent set places
 * no restriction.
 */
#include "core/containers/tdualmask.h"

#include "core/diag/swallowed.h"

#include <new>

namespace tolvex {

void tdualmask::setset(std::unique_ptr<TMasks>& set, const std::string& text) {
    if (text.empty()) {
        set.reset();
        return;
    }
    if (!set) set = std::make_unique<TMasks>();
    set->setmasks("");
    // These are copied by value, so a set keeps them until its next non-empty setmasks.
    set->prefix = prefix;
    set->suffix = suffix;
    set->matchfullpath = matchfullpath;
    set->setmasks(text);
}

void tdualmask::setmasks(const std::string& include, const std::string& exclude) {
    try {
        setset(include_, include);
        setset(exclude_, exclude);
    } catch (...) {
        swallowed();
    }
}

// Exclusion wins when both sets match, and with neither set every name passes.
bool tdualmask::matches(const std::string& name) const {
    if (include_ && !include_->matches(name)) return false;
    return !(exclude_ && exclude_->matches(name));
}

tdualmask* newdualmask(const std::string& include, const std::string& exclude) {
    auto* mask = new (std::nothrow) tdualmask;
    if (mask) mask->setmasks(include, exclude);
    return mask;
}

} // namespace tolvex
