// The cursor chooser: a button for one cursor kind that loads a cursor file into the kind's
// settings slot, or puts the default back. Its own cursor is the kind it chooses.
#pragma once

#include "toolkit/controls/virtualbutton.h"

namespace tolvex {

class tvirtualmousecursor : public tvirtualbutton {
public:
    explicit tvirtualmousecursor(tvirtualform* owner);

    std::string cursorfolder;
    std::string cursordata; // the chosen cursor file's whole content

    // Takes the kind's name as caption and binds the control to the kind's slot (none for 7).
    void setcursor(uint8_t kind) override;
    bool iscustom() const;
    // Back to the slot's default.
    void reset();
    void click() override;
    void settingsnotify(int phase) override;

private:
    void refresh();
};

} // namespace tolvex
