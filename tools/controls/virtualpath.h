// The folder picker: a button showing the chosen folder that asks for another when clicked.
#pragma once

#include "tools/controls/pickerbutton.h"

namespace tolvex {

class tvirtualpath : public tpickerbutton {
public:
    explicit tvirtualpath(tvirtualform* owner);

    const std::string& folder() const { return value(); }
    void setpath(const std::string& path) { setvalue(path); }
    void click() override;
};

} // namespace tolvex
