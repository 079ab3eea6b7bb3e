// The base of every process-wide service. A service is a singleton held in a global slot
// and made on first use by getservice, which also enters it in the object registry; the
// shutdown frees what the registry holds.
#pragma once

#include "core/diag/swallowed.h"
#include "core/services/objectex.h"

#include <cstddef>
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

// The service object as a T, or nil when it is none (a dynamic_cast that asks the class
// hierarchy only once per class it meets). Services are asked for many times a tick: the
// exact class, or the class the last search found (where T lies at the same offset in every
// object of it), needs no search.
template <class T> T* findservice(trootobject* object) {
    if (object == nullptr) return nullptr;
    const std::type_info& kind = typeid(*object);
    if (&kind == &typeid(T) || kind == typeid(T)) return static_cast<T*>(object);
    thread_local const std::type_info* lastkind = nullptr;
    thread_local std::ptrdiff_t lastoffset = 0;
    char* const base = reinterpret_cast<char*>(object);
    if (&kind == lastkind) return reinterpret_cast<T*>(base + lastoffset);
    T* found = dynamic_cast<T*>(object);
    if (found != nullptr) {
        lastkind = &kind;
        lastoffset = reinterpret_cast<char*>(found) - base;
    }
    return found;
}

// The service in slot, made on first use; nil without a slot, when the slot holds another
// class, or when making it failed.
template <class T> T* getservice(trootobject** slot) {
    if (slot == nullptr) return nullptr;
    try {
        if (*slot == nullptr) trootobject::createinslot<T>(slot);
        return findservice<T>(*slot);
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

} // namespace tolvex
