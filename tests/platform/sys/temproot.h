// A fresh temporary folder that stands in as drive C: for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The folder alone, for fixtures that stand on another base.
struct temprootfolder {
    std::string root; // native, without trailing "/"

    void setup() {
        char pattern[] = "/tmp/tolvex-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        const char* old = std::getenv("TOLVEX_ROOT");
        hadroot = old != nullptr;
        if (old) oldroot = old;
        setenv("TOLVEX_ROOT", root.c_str(), 1);
    }
    void teardown() {
        if (hadroot)
            setenv("TOLVEX_ROOT", oldroot.c_str(), 1);
        else
            unsetenv("TOLVEX_ROOT");
        if (root.empty()) return;
        std::error_code ec;
        // Read-only files do not stop the clean-up of their folder.
        std::filesystem::remove_all(root, ec);
    }

private:
    bool hadroot = false;
    std::string oldroot;
};

class temproot : public ::testing::Test {
protected:
    std::string root; // native, without trailing "/"

    void SetUp() override {
        folder.setup();
        root = folder.root;
    }
    void TearDown() override { folder.teardown(); }

    std::string n(const std::string& rel) const { return root + "/" + rel; }
    void put(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(n(rel)).parent_path());
        std::ofstream(n(rel), std::ios::binary) << content;
    }
    std::string get(const std::string& rel) const {
        std::ifstream in(n(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    temprootfolder folder;
};
