// The tab set: a bar of tab buttons and up to 100 pages, one of which shows at a time. The
// first tab set made on a form is that form's page set. Tabs have ALT+letter shortcuts,
// keyboard navigation and optional timed cycling.
#pragma once

#include <array>
#include <functional>

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

class tvirtualbutton;
class tvirtualgrid;
class tvirtualpage;

class tvirtualpages : public tvirtualcontrol {
public:
    static constexpr int maxpages = 100;
    // Page kinds: a plain page, a scrolling page, a split page, a tab set.
    enum : int { kindpage = 0, kindscroll = 1, kindsplit = 2, kindpages = 3 };

    explicit tvirtualpages(tvirtualform* owner);
    ~tvirtualpages() override;

    uint8_t arrangement = 0; // 0 bar above the pages, 1 at their left
    uint8_t cycling = 0;
    uint8_t linktabs = 0;
    tvirtualgrid* bar = nullptr;
    std::array<tvirtualpage*, maxpages> pages{};
    int32_t cycleinterval = 0;
    int32_t current = -1;
    uint8_t barinset = 1;
    uint8_t bargap = 1;
    uint8_t fallback = 1;
    std::function<void(tvirtualbutton*, int&)> ontabclick;
    tnotifyevent onpagechange;
    std::function<bool(tvirtualpages*, int)> oncyclefilter;
    tnotifyevent oncyclechange;

    tvirtualpage* addpageex(const std::string& caption, const std::string& glyph, bool borderoff, int& slot,
                            tvirtualpage* existing, int kind, const std::string& hint);
    tvirtualpage* addpage(const std::string& caption, const std::string& glyph, int& slot, tvirtualpage* existing,
                          int kind, const std::string& hint);
    tvirtualpage* addnewpage(const std::string& caption, const std::string& glyph, int& slot, int kind,
                             const std::string& hint);
    tvirtualpage* addheadedpage(const std::string& caption, const std::string& glyph, bool headed,
                                const std::string& hint);
    tvirtualpage* addscrollpageex(const std::string& caption, const std::string& glyph, bool withbuttons, bool headed,
                                  const std::string& hint);
    tvirtualpage* addscrollpage(const std::string& caption, const std::string& glyph, bool headed,
                                const std::string& hint);
    tvirtualpage* addsplitpage(const std::string& caption, const std::string& glyph, bool firstscrolls,
                               bool secondscrolls, bool headed, const std::string& hint);
    // Frees the page of a slot and moves the later ones down; the tab buttons stay as they are.
    void removepage(int index);

    void selectpage(int index, bool onlyifchanged);
    void setpageindex(int index) { selectpage(index, true); }
    void showpage(int index) { selectpage(index, false); }
    void previouspage();
    void nextpage();
    void firstpage();
    void lastpage();
    void tabclick(tobjectex* sender);
    void tabkey(tobjectex* sender);
    void uselinktabs();
    void setlinktabs();

    tvirtualpage* page(int index) const;
    static bool isvalidindex(int index) { return index >= 0 && index < maxpages; }
    bool hasslot(int index) const { return page(index) != nullptr; }
    int count() const;
    int firstfree() const;
    int barbottom() const;
    int barright() const;

    void setcycle(int ms);
    void tick() override;

    bool canlayout() override;
    void layout() override;
    void layoutpage(int index, bool force);

private:
    // The slot's tab button can be chosen: visible and enabled.
    bool usable(int index) const;
    void stepto(int direction);
};

} // namespace tolvex
