// The window class of the framework windows, "TVirtualForm": registered by the framework
// start-up and taken back by its shutdown. The platform needs no class to make a window, so
// the registration is a flag the windows can check.
#pragma once

namespace tolvex {

extern const char* const virtualformclassname; // "TVirtualForm"

bool registervirtualformclass();
void unregistervirtualformclass();
bool virtualformclassregistered();

} // namespace tolvex
