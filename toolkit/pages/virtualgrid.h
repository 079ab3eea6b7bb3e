// The captioned row: a page that sizes its height to its children and may paint its caption
// at its left, the children starting after it.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualgrid : public tvirtualpage {
public:
    explicit tvirtualgrid(tvirtualform* owner);

    int32_t childmargin = 2;
    uint8_t captioncolumn = 1;

    // The children's indent: the caption's bold width plus 5, or 0 without a caption column.
    int captionindent();
    int contentheight() override;
    void layout() override;
    void paint(plat::canvas& canvas) override;
};

} // namespace tolvex
