// A small program around the HTTP server for the benchmark: shares one folder through the web
// server's request handling in folder mode, on the given port of 127.0.0.1, with 100 slots, a
// rate of 10,240,000 bytes a second and no logging. Ends on SIGTERM.
#include "core/services/getters.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/webserver/webserver.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace tolvex;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: serverhost port folder\n");
        return 2;
    }
    plat::net::setloopbackonly(true);
    const int32_t rate = 10240000;
    auto* server = new tserverbasic();
    server->setslots(100);
    server->rate = rate;
    server->setlogging(false);
    server->setports(argv[1]);
    server->startlistening();
    if (!server->islistening()) {
        std::fprintf(stderr, "serverhost: port %s is taken\n", argv[1]);
        return 1;
    }
    getnetwork()->setrate(server->listening, rate);
    for (int i = 0; i < server->slots(); ++i)
        server->clientat(i)->rate = rate;
    auto* web = new twebserver();
    web->sharedfolder = plat::sys::systempath(std::filesystem::absolute(argv[2]).string() + "/");
    if (web->sharedfolder.empty()) {
        std::fprintf(stderr, "serverhost: %s lies on no drive\n", argv[2]);
        return 1;
    }
    web->install(*server);
    std::printf("listening\n");
    std::fflush(stdout);
    plat::app::run();
    delete server;
    delete web;
    return 0;
}
