// The base of the picker buttons: a button that shows a chosen value as its caption (the
// placeholder while there is none) and keeps the value in its settings slot.
#pragma once

#include "toolkit/controls/virtualbutton.h"

#include <string>

namespace tolvex {

class tpickerbutton : public tvirtualbutton {
public:
    tpickerbutton(tvirtualform* owner, const std::string& placeholdertext, const std::string& hint,
                  const std::string& glyph);

    std::string placeholder;

    const std::string& value() const { return value_; }
    // A new value is stored and shown; true when it differed.
    virtual bool setvalue(const std::string& text);
    std::string caption() const override { return value_.empty() ? placeholder : value_; }
    void settingsnotify(int phase) override;

protected:
    // The form a value takes on the way in and out of the slot.
    virtual std::string storedform(const std::string& text) const { return text; }

private:
    std::string value_;
};

} // namespace tolvex
