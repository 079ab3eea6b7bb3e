// The program's own steps of start-up, around the framework's (core/startup/startup.h).
#pragma once

#include <string>
#include <vector>

namespace tolvex {

// The program's command-line parameters without the program name; the entry sets them
// before the first frameworkstartup.
void setcommandline(std::vector<std::string> parameters);

// A picture as a two-frame animation that blinks every 500 ms ("ANM:" over a BMP strip), the
// tray icon's form; empty when the picture does not load.
std::string blinkanimation(const std::string& picture);

// The clock application's start-up, the first time only.
void clockstartuponce();

} // namespace tolvex
