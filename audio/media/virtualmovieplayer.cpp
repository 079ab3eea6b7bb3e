#include "audio/media/virtualmovieplayer.h"

#include "core/diag/swallowed.h"

namespace tolvex {

tvirtualmovieplayer::tvirtualmovieplayer(tvirtualform* owner) : tvirtualpaint(owner) {
    // Made here, not in the member list: the movie shows its canvas on this paint control.
    movie = std::make_unique<tvirtualmoviebasic>(this, false);
}

tvirtualmovieplayer::~tvirtualmovieplayer() {
    try {
        bitmap = nullptr;
        movie.reset();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
