// The process-wide image-services object (fetched with getimaging): the home of the shared
// blend table and of the rounded-region corrections every window shape needs.
#pragma once

#include "core/services/getters.h"
#include "core/services/rootobject.h"
#include "imaging/effects/blendtable.h"

#include <string>

namespace tolvex {

class tccs : public trootobject {
public:
    tccs() = default;
    // Deletes the temporary print image the printing code leaves behind.
    ~tccs() override;

    void create() override;

    const uint8_t* blendtable() { return blend_.get(); }
    const tblendtable& blend() const { return blend_; }

    // Measures whether a rounded region comes out one pixel narrower / lower than a plain
    // one of the same corners; a failed measurement leaves both clear.
    void checkroundregions();
    bool roundnarrower = false;
    bool roundlower = false;

    // The temporary picture a print job is drawn into ("tolvex-printimage.bmp" in the maker
    // folder's temporary folder); empty when that folder does not exist.
    static std::string printimagefile();

private:
    tblendtable blend_;
};

} // namespace tolvex
