// Plain POSIX sockets for the few callers that need one before the socket layer exists:
// the port probes and the counted socket wrappers.
#pragma once

#include <cstdint>

namespace plat::sys {

constexpr int invalidsocket = -1;

int socketopen(int family, int type, int protocol); // -1 on failure
int socketaccept(int socket, void* address, uint32_t* length);
int socketclose(int socket); // 0 on success, -1 on failure (also for -1)
// Binds to the port on every IPv4 address (nothing is sent); false when taken or refused.
bool socketbindport(int socket, int port);
// Binds to the port on 127.0.0.1 only.
bool socketbindloopback(int socket, int port);

} // namespace plat::sys
