// The framework window. Only what the image services need exists yet: its native window
// (none until one is made) and its bounds; the toolkit grows the rest.
#pragma once

#include "core/services/objectex.h"
#include "platform/gfx/region.h"

#include <memory>

namespace plat::win {
class window;
}

namespace tolvex {

class tvirtualform : public tobjectex {
public:
    tvirtualform();
    ~tvirtualform() override;

    // Makes the native window (window class "TVirtualForm") at the form's bounds; false when
    // the back end cannot make one. A form that has its window keeps it.
    virtual bool createhandle();
    virtual void destroyhandle();
    // The native window; none before createhandle.
    plat::win::window* handle() const { return window_.get(); }
    bool handleallocated() const { return window_ != nullptr; }

    // Screen bounds, right and bottom outside; the window's own while it exists.
    plat::rect bounds() const;
    virtual void setbounds(const plat::rect& r);
    int width() const { return bounds().width(); }
    int height() const { return bounds().height(); }

protected:
    std::unique_ptr<plat::win::window> window_;
    plat::rect bounds_{0, 0, 100, 100};
};

} // namespace tolvex
