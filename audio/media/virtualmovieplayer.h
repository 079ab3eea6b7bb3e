// The movie player control: a picture control that owns one movie running on its own timer,
// following its sound track, and shows the movie's current frame.
#pragma once

#include "imaging/formats/virtualmoviebasic.h"
#include "toolkit/controls/virtualpaint.h"

#include <memory>

namespace tolvex {

class tvirtualmovieplayer : public tvirtualpaint {
public:
    explicit tvirtualmovieplayer(tvirtualform* owner);
    ~tvirtualmovieplayer() override;

    std::unique_ptr<tvirtualmoviebasic> movie;
};

} // namespace tolvex
