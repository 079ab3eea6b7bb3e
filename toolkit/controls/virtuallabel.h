// Labels, titles and links: buttons that show text without acting like buttons (labels and
// titles), and the link, a button drawn as underlined text.
#pragma once

#include "toolkit/controls/virtualbutton.h"

namespace tolvex {

// A label that shows a picture like a button; no hover, no focus, no border.
class tvirtuallabel : public tvirtualbutton {
public:
    explicit tvirtuallabel(tvirtualform* owner);
    int32_t textindent = 0;
};

// A label that paints its caption in tab columns.
class tvirtuallabelb : public tvirtuallabel {
public:
    explicit tvirtuallabelb(tvirtualform* owner);
    void paint(plat::canvas& canvas) override;
};

// A title: large, in the title colours, bold; a glyph at the left and the caption after it.
class tvirtualtitle : public tvirtuallabel {
public:
    explicit tvirtualtitle(tvirtualform* owner);
    uint8_t bold = 1;
    // Measured in the title's own font, which is larger than the one of the other controls.
    int contentwidth() override;
    void paint(plat::canvas& canvas) override;
};

// A title that paints its caption in tab columns.
class tvirtualtitleb : public tvirtualtitle {
public:
    explicit tvirtualtitleb(tvirtualform* owner);
    void paint(plat::canvas& canvas) override;
};

class tvirtuallink : public tvirtualbutton {
public:
    explicit tvirtuallink(tvirtualform* owner);
    int contentwidth() override;
};

} // namespace tolvex
