// Opening a file or an address with the program the desktop associates with it.
#pragma once

#include <functional>
#include <string>

namespace tolvex {

// With parameters the target is a program and starts with them as its one argument. Without,
// the desktop's opener gets the target; when it reports that no program handles it, the
// program opens the target itself in a second instance ("/view"). Never waits on the UI thread.
bool shellopen(const std::string& target, const std::string& parameters);
// The desktop's opener: answers its exit status (3 or 4: nothing handles the target, -1: it
// could not run). Runs on a worker thread; tests inject their own.
void setdesktopopener(std::function<int(const std::string& target)> opener);
// Takes every shellopen call in place of the above, at once on the calling thread (tests that
// record what would be opened or run); nullptr restores the real path.
void setshellopener(std::function<bool(const std::string& target, const std::string& parameters)> opener);

} // namespace tolvex
