// Which internal commands may run, by what asked for them and where the page came from. A page
// from the network may only move around, quieten itself, ask before mailing and open other
// viewers; it never runs anything while loading (meta "goto", "refresh", "gourl", a form).
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

// Where a page came from. The viewer's own notices are its own even for a network address.
enum : uint8_t { origininternal = 0, originlocal = 1, originoutside = 2, originnotice = 3 };
// What asked for the command: the owning program (its calls, the toolbar, the address edit, the
// page menu), a click on a link, the page while loading, or the history going back or forward.
enum : uint8_t { triggerowner = 0, triggerclick = 1, triggerload = 2, triggerhistory = 3 };

// Sets what asks for the opens and commands inside a block, and puts the old value back after it.
class triggerscope {
public:
    triggerscope(uint8_t& slot, uint8_t trigger) : slot_(slot), saved_(slot) { slot_ = trigger; }
    ~triggerscope() { slot_ = saved_; }
    triggerscope(const triggerscope&) = delete;
    triggerscope& operator=(const triggerscope&) = delete;

private:
    uint8_t& slot_;
    uint8_t saved_;
};

// Whether the command with this code (and argument) may run.
bool commandallowed(int code, uint8_t trigger, uint8_t origin, const std::string& argument);

} // namespace tolvex
