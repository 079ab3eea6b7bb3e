// The commands of the shared edit menu as a list or a text box carries them: one table per
// control kind from each menu code to the control's test of whether the command can run now and
// the operation that runs it. The table serves the control's menu, its Ctrl shortcuts and its
// runs by code alike.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tolvex {

class tpopmenu;
class tvirtualform;

template <class control_t> struct editcommand {
    int32_t code;
    bool (control_t::*can)() const; // none: always offered
    bool (control_t::*run)();
};

template <class control_t>
const editcommand<control_t>* findeditcommand(std::span<const editcommand<control_t>> table, int32_t code) {
    for (const editcommand<control_t>& c : table)
        if (c.code == code) return &c;
    return nullptr;
}

// The command of the code can run now; false for a code the control does not carry.
template <class control_t>
bool caneditcommand(const control_t& control, std::span<const editcommand<control_t>> table, int32_t code) {
    const editcommand<control_t>* c = findeditcommand(table, code);
    return c != nullptr && (c->can == nullptr || (control.*(c->can))());
}

// Runs the command of the code; false when it failed. A code the control does not carry does
// nothing and succeeds.
template <class control_t>
bool runeditcommand(control_t& control, std::span<const editcommand<control_t>> table, int32_t code) {
    const editcommand<control_t>* c = findeditcommand(table, code);
    return c == nullptr || (control.*(c->run))();
}

// A Ctrl shortcut of a command; a failure of one that reports shows the control's error text.
struct editshortcut {
    const char* key;
    int32_t code;
    bool reports;
};

using editcodetest = std::function<bool(int32_t code)>;

// Shows the shared edit menu with the entries whose commands can run now enabled, and runs the
// one picked; a failure shows the error text the command left.
void showeditmenu(tvirtualform* owner, tpopmenu*& holder, const editcodetest& canrun, const editcodetest& run,
                  const std::string& errortext);

// Runs the command of the shortcut key (upper case): true when a row names the key and its
// command could run, whatever the run gave.
bool runeditshortcut(const std::string& key, std::span<const editshortcut> rows, const editcodetest& canrun,
                     const editcodetest& run, const std::string& errortext);

} // namespace tolvex
