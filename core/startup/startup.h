// Preparing the process before the event loop runs: identity, modes, folders, the settings
// store. frameworkshutdown (shutdown.h) takes it down again.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

// The program's command-line parameters without the program name; the entry sets them
// before the first frameworkstartup.
void setcommandline(std::vector<std::string> parameters);
// The first of them ("" when there is none).
std::string firstcommandlineparameter();

// Once per run (later calls do nothing).
void frameworkstartup();

// Whether the program may close now; withpages asks about the main pages too.
bool programcanclose(bool withpages);

// After the appearance settings were reloaded: the web error pages are rebuilt and the
// animate-icon setting reaches the tray icon, each only when its service already exists.
void refreshappearanceservices();

// The shared edit menu of lists and text boxes: its twelve entries, all disabled, added to
// the menu text.
void buildeditmenu(std::string& menu);

// A picture as a two-frame animation that blinks every 500 ms ("ANM:" over a BMP strip), the
// tray icon's form; empty when the picture does not load.
std::string blinkanimation(const std::string& picture);

// The clock application's start-up, the first time only.
void clockstartuponce();

// The argument after "temp:" or "host:" may only name a plain file in the private
// temporary folder: no folder separators, no drive, not "." or "..".
bool isplaintempname(const std::string& name);

} // namespace tolvex
