// A folder of the test's own, made fresh and removed afterwards with whatever was written in it.
// temporaryroot makes the same folder the whole file system the program sees: drive C:
// (TOLVEX_ROOT), the home folder and the XDG folders, so no test reads or writes the user's own
// files; it puts the environment back afterwards.
//
// Standing on no framework code, these serve the platform's tests too. temprootbase adds the root
// to a fixture's base: temproottest for the platform, frameworkroottest (processstate.h) for
// the rest.
#pragma once

#include "platform/sys/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// An environment variable set (or, without a value, cleared) for a scope and put back after it.
class scopedenv {
public:
    scopedenv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
        plat::sys::rootchanged();
    }
    ~scopedenv() {
        if (saved_)
            setenv(name_.c_str(), saved_->c_str(), 1);
        else
            unsetenv(name_.c_str());
        plat::sys::rootchanged();
    }
    scopedenv(const scopedenv&) = delete;
    scopedenv& operator=(const scopedenv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A scratch folder that holds the home folder of a fresh account: HOME and the XDG folders
// point into it while it lives. None of these folders is made: whatever writes there first makes
// it, so a test that lists the folder finds only what it wrote.
class scratchhome : public scratchfolder {
public:
    scratchhome() {
        const std::string home = n("home");
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_CACHE_HOME", home + "/.cache");
    }

protected:
    void set(const char* name, const std::string& value) { env_.push_back(std::make_unique<scopedenv>(name, value)); }

private:
    std::vector<std::unique_ptr<scopedenv>> env_;
};

class temporaryroot : public scratchhome {
public:
    temporaryroot() {
        set("TOLVEX_ROOT", path());
        set("XDG_RUNTIME_DIR", n("run"));
    }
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
