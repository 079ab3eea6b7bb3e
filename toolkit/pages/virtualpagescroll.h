// The scrolling page: an inner page that receives the children and scrolls vertically under a
// scrollbar at the right edge, above a bar at the bottom for the system buttons.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualscrollbar;

class tvirtualpagescroll : public tvirtualpage {
public:
    explicit tvirtualpagescroll(tvirtualform* owner);
    ~tvirtualpagescroll() override;

    tvirtualpage* buttonbar = nullptr;
    tvirtualscrollbar* scrollbar = nullptr;
    tvirtualpage* inner = nullptr;

    tvirtualpage* clientpage() override { return inner != nullptr ? inner : this; }
    tvirtualcontrol* addchild(const std::string& keyword, const std::string& caption, const tnotifyevent& handler,
                              uint8_t placement, const std::string& hint = "", const std::string& glyph = "") override;
    tvirtualcontrol* addsettingchild(const std::string& keyword, const std::string& caption, const std::string& limits,
                                     const std::string& defaulttext, int type, int slot, const tnotifyevent& handler,
                                     uint8_t placement, const std::string& hint = "",
                                     const std::string& glyph = "") override;
    // "Apply", "Defaults" and "Default Appearance" in the button bar, from the right.
    void addsystembuttons();
    void showscrollbar(bool flag);
    bool isscrollbarshown() const;
    // The scrollbar's change handler.
    void onscroll(tobjectex* sender);

    void paint(plat::canvas& canvas) override;
    bool canlayout() override;
    void layout() override;
    void settingsnotify(int phase) override;
};

} // namespace tolvex
