/*
 * An empty hook body: it leaves the store it is given untouched.
 */
#include "clock/clockslots.h"

namespace tolvex {

void clockdeclareslots(tvirtualstorage*) {}

} // namespace tolvex
