// The base of every process-wide service. A service is a singleton held in a global slot
// and made on first use by getservice, which also enters it in the object registry; the
// shutdown frees what the registry holds.
#pragma once

#include "core/diag/swallowed.h"
#include "core/services/objectex.h"

#include <typeinfo>
#include <utility>

namespace tolvex {

class trootobject : public tobjectex {
public:
    trootobject();
    ~trootobject() override; // leaves the registry and clears the slot if it still holds this

    // Fills the slot (when still empty) before create runs, so that a service calling
    // its own getter while being built receives the half-built object. Construction that
    // may reach other services therefore belongs in create, not in the C++ constructor.
    template <class T, class... A> static T* createinslot(trootobject** slot, A&&... args) {
        T* object = new T(std::forward<A>(args)...);
        object->takeslot(slot);
        object->create();
        return object;
    }

    // Whether the service lets the program close now.
    virtual bool canclose() { return true; }

    trootobject** ownerslot() const { return ownerslot_; }

private:
    void takeslot(trootobject** slot);
    trootobject** ownerslot_ = nullptr;
};

// The service in slot, made on first use; nil without a slot, when the slot holds another
// class, or when making it failed.
template <class T> T* getservice(trootobject** slot) {
    if (slot == nullptr) return nullptr;
    try {
        if (*slot == nullptr) trootobject::createinslot<T>(slot);
        // Services are asked for many times a request: the usual exact class needs no search.
        if (*slot != nullptr && typeid(**slot) == typeid(T)) return static_cast<T*>(*slot);
        return dynamic_cast<T*>(*slot);
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

} // namespace tolvex
