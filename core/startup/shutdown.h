// Taking the framework down at the end of the run. frameworkshutdown frees what the subsystems
// made, so the program's start-up above them carries it (program/shutdown.cpp).
#pragma once

namespace tolvex {

// Once per run (programstate 3 marks it done; later calls do nothing): frees every
// registered service, in passes until none is left, and ends the event loop.
void frameworkshutdown();
// frameworkshutdown, then ends the process at once with exit status 1. Used after a fatal
// message.
[[noreturn]] void fatalstop();
// Held while a service lets waiting messages run in the middle of its own work: the timer's
// shutdown, which frees every service, waits until no hold is left.
class tshutdownhold {
public:
    tshutdownhold();
    ~tshutdownhold();
    tshutdownhold(const tshutdownhold&) = delete;
    tshutdownhold& operator=(const tshutdownhold&) = delete;
};
bool shutdownheld();
// Dialogs shown while closing run the plain modal loop: turns softclose off for the rest
// of the run. Always answers true.
bool setclosingmodalmode();
// Whether setclosingmodalmode ran; the appearance loader then leaves softclose off.
bool closingmodalmode();

} // namespace tolvex
