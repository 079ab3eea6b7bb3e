// A printing scheduler of the test's own: cupsd in the foreground on a configuration inside a
// temporary folder, reached through its own socket (CUPS_SERVER), with file: queues whose
// output lands in the folder, and "perjob:" queues whose back end writes each job to a file of
// its own. It needs root; tests skip without it.
#pragma once

#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class privatecups {
public:
    // Empty when the scheduler runs, else why it does not.
    std::string problem;

    privatecups() : dir_(folder_.path()) {
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lpstat"})
            if (::access(tool, X_OK) != 0) problem = std::string("missing ") + tool;
        if (!problem.empty()) return;
        // The filters run as lp: the folders they pass through must be open to it.
        for (const char* sub : {"etc", "etc/ppd", "spool", "tmp", "cache", "state", "log", "out", "bin", "bin/backend"})
            std::filesystem::create_directories(dir_ + "/" + sub);
        ::chmod(dir_.c_str(), 0755);
        ::chmod((dir_ + "/out").c_str(), 01777);
        ::chmod((dir_ + "/tmp").c_str(), 01777);
        // The system's programs, and beside its back ends one of ours.
        for (const char* sub : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
            std::filesystem::create_directory_symlink(std::string("/usr/lib/cups/") + sub, dir_ + "/bin/" + sub);
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/cups/backend"))
            std::filesystem::create_symlink(entry.path(), dir_ + "/bin/backend/" + entry.path().filename().string());
        write("bin/backend/perjob", "#!/bin/sh\n"
                                    "[ $# -eq 0 ] && { echo 'file perjob \"Unknown\" \"Per-job files\"'; exit 0; }\n"
                                    "out=\"${DEVICE_URI#perjob:}\"/job-$(printf %06d \"$1\").pdf\n"
                                    "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n");
        ::chmod((dir_ + "/bin/backend/perjob").c_str(), 0755);
        for (const char* sub : {"bin", "bin/backend"})
            ::chmod((dir_ + "/" + sub).c_str(), 0755);
        write("etc/cupsd.conf", "Listen " + socket() +
                                    "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                                    "  </Limit>\n</Policy>\n");
        write("etc/cups-files.conf", "ServerRoot " + dir_ + "/etc\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ +
                                         "/tmp\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
                                         "/state\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
                                         "/log/access_log\nPageLog " + dir_ +
                                         "/log/page_log\nServerBin " + dir_ +
                                         "/bin\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n");
        server_ = std::make_unique<childprocess>(
            std::vector<std::string>{"/usr/sbin/cupsd", "-f", "-c", dir_ + "/etc/cupsd.conf", "-s",
                                     dir_ + "/etc/cups-files.conf"},
            dir_ + "/log/stdout");
        for (int i = 0; i < 300 && !std::filesystem::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!std::filesystem::exists(socket())) problem = "cupsd did not start: " + read("log/stdout");
    }
    ~privatecups() { server_.reset(); }

    std::string socket() const { return dir_ + "/cups.sock"; }
    // The environment that points this process's printing at the scheduler, while it lives.
    std::vector<std::unique_ptr<testsupport::scopedenv>> clientenvironment() const {
        std::vector<std::unique_ptr<testsupport::scopedenv>> env;
        env.push_back(std::make_unique<testsupport::scopedenv>("CUPS_SERVER", socket()));
        env.push_back(std::make_unique<testsupport::scopedenv>("TOLVEX_PRINT", "cups"));
        env.push_back(std::make_unique<testsupport::scopedenv>("HOME", path("tmp")));
        env.push_back(std::make_unique<testsupport::scopedenv>("PRINTER", std::nullopt));
        env.push_back(std::make_unique<testsupport::scopedenv>("LPDEST", std::nullopt));
        return env;
    }
    std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
    // A command against this scheduler, its output and error text.
    std::string run(const std::string& command) const {
        return commandoutput("CUPS_SERVER='" + socket() + "' " + command + " 2>&1");
    }
    void write(const std::string& rel, const std::string& text) const { std::ofstream(dir_ + "/" + rel) << text; }
    std::string read(const std::string& rel) const {
        std::ifstream in(dir_ + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Adds a file: queue writing to out/<name>, taking jobs.
    void addqueue(const std::string& name, const std::string& ppd, const std::string& options = "") const {
        run("/usr/sbin/lpadmin -p " + name + " -E -v file://" + dir_ + "/out/" + name + " -P " + ppd + " " + options);
    }
    // Adds a queue whose jobs each land in out/<name>/job-<number>.pdf.
    void addperjobqueue(const std::string& name, const std::string& ppd, const std::string& options = "") const {
        std::filesystem::create_directories(dir_ + "/out/" + name);
        ::chmod((dir_ + "/out/" + name).c_str(), 01777);
        run("/usr/sbin/lpadmin -p " + name + " -E -v perjob:" + dir_ + "/out/" + name + " -P " + ppd + " " + options);
    }
    // The files of out/<name>, sorted.
    std::vector<std::string> jobfiles(const std::string& name) const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/out/" + name))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Waits (bounded) until no job is left to process.
    bool idle(int seconds = 60) const {
        for (int i = 0; i < seconds * 10; ++i) {
            if (run("/usr/bin/lpstat -W not-completed -o").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    testsupport::scratchfolder folder_;
    std::string dir_;
    std::unique_ptr<childprocess> server_;
};
