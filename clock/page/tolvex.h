// The clock settings page. For now it only knows about the chime player: it answers whether
// something sounds and silences it; the alarms and the page's controls are not built yet.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class ttolvexface;

class ttolvex : public tvirtualpage {
public:
    // Becomes the face's page until it is freed.
    ttolvex(tvirtualform* owner, ttolvexface* face);
    ~ttolvex() override;

    // The chime player is busy.
    bool sounding();
    // Stops the chime player when it is busy.
    void silence();

    ttolvexface* face = nullptr;
};

} // namespace tolvex
