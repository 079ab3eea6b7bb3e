// The one release routine: frees the object a reference holds and clears the reference.
// Kinds whose factories count them (bitmaps, icons, fonts, ...) get an overload of
// freeobj next to their factory that counts the kind down; a plain overload beats this one.
#pragma once

namespace tolvex {

template <class T> void freeobj(T*& ref) {
    if (ref == nullptr) return;
    T* object = ref;
    ref = nullptr; // cleared first, so that a destructor reading the reference sees it gone
    delete object;
}

} // namespace tolvex
