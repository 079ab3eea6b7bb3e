// Preparing the process before the event loop runs: identity, modes, folders, the settings
// store. frameworkshutdown (shutdown.h) takes it down again. These routines put the subsystems
// together, so the program's start-up above all of them carries them (program/startup.cpp).
#pragma once

#include <string>

namespace tolvex {

// The first of the program's command-line parameters ("" when there is none).
std::string firstcommandlineparameter();

// Once per run (later calls do nothing).
void frameworkstartup();

// Whether the program may close now; withpages asks about the main pages too.
bool programcanclose(bool withpages);

// After the appearance settings were reloaded: the web error pages are rebuilt and the
// animate-icon setting reaches the tray icon, each only when its service already exists.
void refreshappearanceservices();

} // namespace tolvex
