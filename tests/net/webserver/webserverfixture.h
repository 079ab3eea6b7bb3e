// A shared folder on disk for the web server tests, with a marker file beside it that no reply
// may ever carry, links that lead out of it, and the same site packed into a file store.
#pragma once

#include <gtest/gtest.h>

#include "core/general/httpresponse.h"
#include "core/services/shellservices.h"
#include "net/web/virtualfiles.h"
#include "net/webserver/webserver.h"
#include "platform/sys/paths.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tolvex::testing {

inline const std::string marker = "MARKER-BESIDE-THE-SHARED-FOLDER";

// 1,000 bytes that differ from one offset to the next.
inline std::string thousandbytes() {
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 % 251);
    return data;
}

class webservertest : public frameworktest {
protected:
    const testsupport::scratchfolder scratch;
    const std::string native = scratch.path(); // the temporary folder; the shared folder is its "share/"
    twebserver server;

    // name -> content of the site's files; the packed site holds the same.
    std::vector<std::pair<std::string, std::string>> site() const {
        return {
            {"a.bin", thousandbytes()}, {"site/index.html", "<p>home</p>"}, {"docs/d.txt", "d"},
            {"docs/sub/e.txt", "e"},    {"pics/x.gif", "GIF89a-x"},         {"pics/y.GIF", "GIF89a-y"},
            {"pics/z.jpg", "jpg"},      {"<i>x&\"y\".txt", "odd"},          {"a+b.txt", "plus"},
            {"sp ace.txt", "blank"},
        };
    }

    void SetUp() override {
        frameworktest::SetUp();
        write("secret.txt", marker);
        for (const auto& [name, content] : site())
            write("share/" + name, content);
        std::filesystem::create_symlink("../secret.txt", native + "/share/leak.txt");
        std::filesystem::create_symlink("..", native + "/share/out");
        server.sharedfolder = plat::sys::systempath(native + "/share/");
        ASSERT_FALSE(server.sharedfolder.empty());
    }
    void write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(native + "/" + name).parent_path());
        std::ofstream(native + "/" + name, std::ios::binary) << content;
    }
    // Serves the same site from a file store filled from a record archive.
    void packsite() {
        std::string archive, error;
        int used = 0;
        for (const auto& [name, content] : site())
            ASSERT_TRUE(tmisc::archivestore(used, archive, name, content, error)) << error;
        tmisc::archivestore(used, archive, "", "", error);
        server.files = new tvirtualfiles;
        server.files->beginload();
        ASSERT_TRUE(server.files->loadarchive(archive, error)) << error;
        server.files->endload();
        server.foldermode = false;
    }

    twebserver::treply get(const std::string& target, const std::string& headers = "",
                           const std::string& method = "GET") {
        twebserver::treply reply;
        server.answer(method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + headers + "\r\n", reply);
        return reply;
    }
    static int status(const twebserver::treply& reply) { return responsecode(reply.header, 0); }
    static std::string field(const twebserver::treply& reply, const std::string& name) {
        std::string value;
        return tmisc::headervalue(reply.header, name, value) ? value : "<none>";
    }
    // The whole body: the first piece and every block that follows.
    std::string whole(twebserver::treply reply) {
        std::string body = reply.body, block;
        for (int guard = 0; guard < 100000 && !reply.filepath.empty(); ++guard) {
            server.nextblock(reply.filepath, reply.readposition, reply.readend, block);
            body += block;
        }
        return body;
    }
};

} // namespace tolvex::testing
