// Small process-wide system helpers: the cached heap status, the run time, a bounded sleep,
// angles, dialog answers, one-line texts, counted sockets, the port probes and the list of
// autostart shortcuts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sys/host.h"

namespace tolvex {

// The nine heap rows and the error code.
using theapstatus = plat::sys::heapfigures;

// The memory manager's figures, read at most once every 500 ms.
void heapstatus(theapstatus& status);
// Replaces the reader of the figures (tests count reads); nullptr restores the platform's.
void setheapreader(std::function<plat::sys::heapfigures()> reader);
// Forgets the cached copy.
void resetheapstatus();

// Milliseconds since start-up (tick clock minus uptimebase); 0 when negative.
int64_t uptimems();
// The time sleepms really sleeps: 1..60,000 ms.
int sleepclamp(int milliseconds);
void sleepms(int milliseconds);

double intdegtorad(int degrees);
double degtorad(double degrees);
double radtodeg(double radians);
int okorcancel(int dialogresult);
int foldanswer(int dialogresult);

// The first character stands for the line breaks of the rest; byte 0 keeps the rest as it is.
std::string unpacklines(const std::string& text);

// Counted sockets (kind "socket").
int opensocket(int family, int type, int protocol);
int acceptsocket(int socket, void* address, uint32_t* length);
int freesocket(int socket);

// The first port of the comma-separated list that a TCP (kind 0) or UDP (kind 1) socket can
// bind; -1 when none. lastport is the last port read from the list.
int probeports(const std::string& portlist, int kind, int& lastport);
int firstfreeport(const std::string& portlist, int kind);

// Appends startupshortcut to the executable's ".startup" list below the installed folder.
void recordstartupshortcut();

} // namespace tolvex
