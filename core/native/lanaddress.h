// The machine's network addresses, refreshed at start-up and every 5 s by the timer service.
// Addresses are IPv4 values with the first octet in the low byte; a prefix is the first three
// octets, each followed by "." ("192.168.1.").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/host.h"

namespace tolvex {

extern uint32_t lanaddress;
extern bool lanonline;
extern std::string lanprefix;
extern uint32_t internetaddress;
extern bool internetonline;
extern std::string internetprefix;
extern std::string localhostname;
extern uint32_t preferredaddress;
extern bool preferredonline;
extern std::string preferredprefix;

// The first local-network and the first other address of the interfaces that are up and not
// loopback (0 when none), and the host name. Reads the interfaces, never a name lookup.
void readhostaddress(uint32_t& local, uint32_t& internet, std::string& hostname);
void checklanaddress();
// Keeps this local-network address and prefix whatever the interfaces say, so that two
// instances on loopback meet as on a network (tests); address 0 ends it.
void forcelanaddress(uint32_t address, const std::string& prefix);

// Replaces the interface list (tests inject theirs); nullptr restores the platform's.
void setinterfacesource(std::function<std::vector<plat::sys::netinterface>()> source);

} // namespace tolvex
