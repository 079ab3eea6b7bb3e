/*
 * Keeps the registration as one flag, so registering twice changes nothing and a single unregister
 * clears it.
 */
#include "toolkit/forms/formclass.h"

namespace tolvex {

const char* const virtualformclassname = "TVirtualForm";

namespace {

bool registered = false;

} // namespace

bool registervirtualformclass() {
    registered = true;
    return true;
}

void unregistervirtualformclass() {
    registered = false;
}

bool virtualformclassregistered() {
    return registered;
}

} // namespace tolvex
