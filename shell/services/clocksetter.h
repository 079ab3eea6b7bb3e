// Setting the computer's clock, behind one replaceable function so that tests can record the
// requests instead of changing the machine's time. Only the rights the program already has
// are used: a refusal is answered, never escalated.
#pragma once

#include <functional>
#include <string>

namespace tolvex {

// Sets the clock to a local date-time (days since 30 December 1899); false with the reason
// ("Access Denied" when the system refuses for missing rights) otherwise.
using tclocksetter = std::function<bool(double local, std::string& reason)>;

bool setcomputerclock(double local, std::string& reason);
// Replaces the setter; an empty one puts the platform's back.
void setclocksetter(tclocksetter setter);

} // namespace tolvex
