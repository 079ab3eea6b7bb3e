#include "clock/page/tolvex.h"

#include "clock/chime/chiming.h"
#include "clock/dial/tolvexface.h"
#include "core/diag/swallowed.h"

namespace tolvex {

ttolvex::ttolvex(tvirtualform* owner, ttolvexface* dial) : tvirtualpage(owner), face(dial) {
    if (face != nullptr) face->page = this;
}

ttolvex::~ttolvex() {
    if (face != nullptr && face->page == this) face->page = nullptr;
}

bool ttolvex::sounding() {
    return face != nullptr && face->chime != nullptr && face->chime->busy();
}

void ttolvex::silence() {
    try {
        if (sounding()) face->chime->silence();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
