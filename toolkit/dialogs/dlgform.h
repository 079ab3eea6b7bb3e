// The text editor window's form: a framework window with a label, the memo, and a panel of
// "Cancel" and "Ok" along the bottom. It runs modally on top of the others; Esc gives 2.
#pragma once

#include <string>

#include "toolkit/forms/virtualform.h"

namespace tolvex {

class tmemo;

class tdlgform : public tvirtualform {
public:
    tdlgform();
    ~tdlgform() override;

    tvirtualcontrol* label = nullptr;
    tmemo* memo = nullptr;
    tvirtualcontrol* panel = nullptr;
    tvirtualcontrol* cancelbutton = nullptr;
    tvirtualcontrol* okbutton = nullptr;

    // Builds the content: a label when one is given, the memo with the text, the panel.
    void build(const std::string& labeltext, const std::string& text, bool wrap);
    void arrange() override;

private:
    // The label at the top, the panel at the bottom, the memo between them.
    void layoutparts();
    void onrootresize(tobjectex*) { layoutparts(); }
};

} // namespace tolvex
