/*
 * Ties a service to its global slot and registry entry; the destructor undoes takeslot, and only
 * for objects that went through it.
 */
#include "core/services/rootobject.h"

#include "core/services/counters.h"
#include "core/services/registry.h"

namespace tolvex {

trootobject::trootobject() {
    countobjectkind(okrootobject, countup);
}

trootobject::~trootobject() {
    if (ownerslot_ != nullptr) {
        unregisterobject(this);
        // takeslot leaves a filled slot alone, so it may hold another object.
        if (*ownerslot_ == this) *ownerslot_ = nullptr;
        ownerslot_ = nullptr;
    }
    countobjectkind(okrootobject, countdown);
}

void trootobject::takeslot(trootobject** slot) {
    if (slot == nullptr) return;
    if (*slot == nullptr) *slot = this;
    ownerslot_ = slot;
    registerobject(this);
}

} // namespace tolvex
