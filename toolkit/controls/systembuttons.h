// The system buttons and links pages put at their bottom: "Apply", "Defaults", "Default
// Appearance" and "Exit", by kind.
#pragma once

#include <functional>
#include <string>

#include "toolkit/controls/virtuallabel.h"

namespace tolvex {

enum : uint8_t { systemapply = 1, systemdefaults = 2, systemdefaultappearance = 3, systemexit = 4 };

// The caption of a kind (through captiontext); empty for other kinds.
std::string systembuttoncaption(int kind);
// Runs the kind's action.
void systembuttonaction(int kind);
// The kind a factory keyword names: 1, 2 or 3 by its ending, 4 for any other.
int systemkindof(const std::string& keyword);

// The routines behind the actions; tests put recorders in their place.
struct tsystemactions {
    std::function<void()> apply, defaults, defaultappearance, exit;
};
tsystemactions& systemactions();
// Back to the settings store's and the program's own routines.
void resetsystemactions();

class tvirtualsystembutton : public tvirtualbutton {
public:
    explicit tvirtualsystembutton(tvirtualform* owner);
    uint8_t kind = 0;
    void setkind(int value);
    void click() override;
};

class tvirtualsystemlink : public tvirtuallink {
public:
    explicit tvirtualsystemlink(tvirtualform* owner);
    uint8_t kind = 0;
    void setkind(int value);
    void click() override;
};

} // namespace tolvex
