#include "toolkit/forms/virtualform.h"

#include "core/diag/swallowed.h"
#include "platform/win/win.h"

namespace tolvex {

tvirtualform::tvirtualform() = default;

tvirtualform::~tvirtualform() {
    try {
        destroyhandle();
    } catch (...) {
        swallowed();
    }
}

bool tvirtualform::createhandle() {
    if (window_) return true;
    try {
        plat::win::createparams p;
        p.bounds = bounds_;
        window_ = plat::win::createwindow(p);
    } catch (...) {
        swallowed();
        window_.reset();
    }
    return window_ != nullptr;
}

void tvirtualform::destroyhandle() {
    if (!window_) return;
    bounds_ = window_->bounds();
    window_.reset();
}

plat::rect tvirtualform::bounds() const {
    return window_ ? window_->bounds() : bounds_;
}

void tvirtualform::setbounds(const plat::rect& r) {
    bounds_ = r;
    if (window_) {
        window_->setbounds(r);
        bounds_ = window_->bounds();
    }
}

} // namespace tolvex
