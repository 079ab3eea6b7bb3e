// Failures the platform layer catches and keeps to itself. The layer knows nothing of the
// system above it, so it only hands each one to a hook, which the system's diagnostics set
// to count it with their own. Without a hook the report goes nowhere.
#pragma once

namespace plat::sys {

// Receives the caught exception's text (empty when it has none) and a short place name.
using swallowedhook = void (*)(const char* what, const char* place);

void setswallowedhook(swallowedhook hook);

// Call inside a catch block only: reports the exception being handled. Never throws.
void swallowed(const char* place = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) noexcept;

} // namespace plat::sys
