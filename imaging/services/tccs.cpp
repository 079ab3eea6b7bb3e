#include "imaging/services/tccs.h"

#include <mutex>

namespace tolvex {

tccs::tccs() = default;

tccs::~tccs() = default;

tccs* getimaging() {
    static tccs* object = new tccs();
    return object;
}

const uint8_t* blendtable() {
    tccs* imaging = getimaging();
    return imaging ? imaging->blendtable() : nullptr;
}

} // namespace tolvex
