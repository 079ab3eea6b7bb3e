// The process-wide image-services object: the home of the shared blend table and of the
// rounded-region corrections every window shape needs.
#pragma once

#include "imaging/effects/blendtable.h"

#include <atomic>

namespace tolvex {

class tccs {
public:
    tccs();
    ~tccs();
    tccs(const tccs&) = delete;
    tccs& operator=(const tccs&) = delete;

    const uint8_t* blendtable() { return blend_.get(); }
    const tblendtable& blend() const { return blend_; }

    // Measures whether a rounded region comes out one pixel narrower / lower than a plain
    // one of the same corners; a failed measurement leaves both clear.
    void checkroundregions();
    bool roundnarrower = false;
    bool roundlower = false;

private:
    tblendtable blend_;
};

tccs* getimaging();

} // namespace tolvex
