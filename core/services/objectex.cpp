/*
 * Pairs one count up with one count down; copying is deleted, so none goes uncounted.
 */
#include "core/services/objectex.h"

#include "core/services/counters.h"

namespace tolvex {

tobjectex::tobjectex() {
    countobjectkind(okobjectex, countup);
}

tobjectex::~tobjectex() {
    countobjectkind(okobjectex, countdown);
}

} // namespace tolvex
