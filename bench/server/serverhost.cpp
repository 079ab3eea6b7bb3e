// A small program around the HTTP server for the benchmark: serves the files of one folder by
// their names through a request hook, on the given port of 127.0.0.1, with 100 slots, a rate
// of 10,240,000 bytes a second and no logging. Ends on SIGTERM.
#include "core/general/httpresponse.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace tolvex;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: serverhost port folder\n");
        return 2;
    }
    plat::net::setloopbackonly(true);
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
        std::ifstream in(entry.path(), std::ios::binary);
        files["/" + entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    const int32_t rate = 10240000;
    auto* server = new tserverbasic();
    server->setslots(100);
    server->rate = rate;
    server->setlogging(false);
    server->requesthook = [&files](tclientremote&, std::string& header, bool& pending, std::string& body) {
        const size_t blank = header.find(' ');
        const size_t end = header.find(' ', blank + 1);
        const auto it =
            blank == std::string::npos ? files.end() : files.find(header.substr(blank + 1, end - blank - 1));
        header.clear();
        pending = false;
        if (it == files.end()) {
            errorresponse(header, body, 404);
            return;
        }
        body = it->second;
        httpresponseheader(header, body, false, 200, "", "bin", "", "serverhost");
    };
    server->setports(argv[1]);
    server->startlistening();
    if (!server->islistening()) {
        std::fprintf(stderr, "serverhost: port %s is taken\n", argv[1]);
        return 1;
    }
    getnetwork()->setrate(server->listening, rate);
    for (int i = 0; i < server->slots(); ++i)
        server->clientat(i)->rate = rate;
    std::printf("listening\n");
    std::fflush(stdout);
    plat::app::run();
    delete server;
    return 0;
}
