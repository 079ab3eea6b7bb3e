// The split page: two panes one above the other or side by side, sized by a percentage of
// the length or by a fixed pixel size of one pane.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualpagevsplit : public tvirtualpage {
public:
    explicit tvirtualpagevsplit(tvirtualform* owner);

    tvirtualpage* firstpane = nullptr;
    tvirtualpage* secondpane = nullptr;
    long double splitpercent = 50;
    // Below 0 the first pane has that many pixels (negated), above 0 the second pane.
    int32_t splitsize = 0;
    uint8_t sidebyside = 0;
    int32_t gap = 1;

    // Makes each missing pane, a scrolling page when asked.
    void createpanes(bool firstscrolls, bool secondscrolls);
    void setsidebyside(int value);
    void setsplitpercent(long double value);
    void setsplitsize(int pixels);
    tvirtualpage* pane(int index) const { return index <= 0 ? firstpane : secondpane; }

    bool canlayout() override;
    int childrenheight() override;
    void layout() override;
};

} // namespace tolvex
