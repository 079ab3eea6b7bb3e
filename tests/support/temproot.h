// A folder of the test's own, made fresh and removed afterwards with whatever was written in it.
// temporaryroot makes the same folder the whole file system the program sees: drive C:
// (TOLVEX_ROOT), the home folder and the XDG folders, so no test reads or writes the user's own
// files; it puts the environment back afterwards.
//
// Standing on no framework code, these serve the platform's tests too. temprootbase adds the root
// to a fixture's base: temproottest for the platform, frameworkroottest (processstate.h) for
// the rest.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class scratchfolder {
public:
    scratchfolder() {
        char pattern[] = "/tmp/tolvex-test-XXXXXX";
        // Thrown, not asserted: a test must never go on to write below an empty path.
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder could be made");
        path_ = pattern;
    }
    ~scratchfolder() {
        std::error_code ec;
        // Read-only files do not stop the clean-up of their folder.
        std::filesystem::remove_all(path_, ec);
    }
    scratchfolder(const scratchfolder&) = delete;
    scratchfolder& operator=(const scratchfolder&) = delete;

    // Native, without a trailing "/".
    const std::string& path() const { return path_; }
    std::string n(const std::string& rel) const { return path_ + "/" + rel; }
    // Writes a file below the folder, making the folders on its way.
    void put(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(n(rel)).parent_path());
        std::ofstream(n(rel), std::ios::binary) << content;
    }
    std::string get(const std::string& rel) const {
        std::ifstream in(n(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs a shell command of the test's own making inside the folder; whether it succeeded.
    bool run(const std::string& command) const {
        return std::system(("cd '" + path_ + "' && " + command).c_str()) == 0;
    }

private:
    std::string path_;
};

class temporaryroot : public scratchfolder {
public:
    temporaryroot() {
        const std::string home = n("home");
        set("TOLVEX_ROOT", path());
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_CACHE_HOME", home + "/.cache");
        // Made by whatever writes there first, as on a fresh account: a test that lists the root
        // finds only what it wrote.
        set("XDG_RUNTIME_DIR", n("run"));
    }
    ~temporaryroot() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }

private:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fixture base whose tests run inside a temporary root.
template <class base> class temprootbase : public base {
protected:
    std::string n(const std::string& rel) const { return temp.n(rel); }
    void put(const std::string& rel, const std::string& content) const { temp.put(rel, content); }
    std::string get(const std::string& rel) const { return temp.get(rel); }

    temporaryroot temp;
    const std::string root = temp.path(); // native, without a trailing "/"
};

using temproottest = temprootbase<::testing::Test>;

} // namespace testsupport
