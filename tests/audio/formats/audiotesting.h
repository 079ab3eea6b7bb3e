// Helpers of the sound format tests: 16-bit sample strings, and sox as the independent oracle
// (a private folder, running a command, files in and out).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/processstate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>

namespace tolvex {

// 16-bit little-endian samples.
inline std::string le16(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    return s;
}

class SoxOracle : public frameworktest {
protected:
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Runs the command (standard error joined); answers its output and whether it exited 0.
    static std::string run(const std::string& command, bool* ok = nullptr) {
        std::string out;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (!pipe) return out;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        const int status = pclose(pipe);
        if (ok) *ok = status == 0;
        return out;
    }

    // The output of a command that has to succeed.
    static std::string must(const std::string& command) {
        bool ok = false;
        std::string out = run(command, &ok);
        EXPECT_TRUE(ok) << command << "\n" << out;
        return out;
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& file, const std::string& data) {
        std::ofstream(file, std::ios::binary) << data;
    }

    // One field of `sox --i` ("Sample Rate", "Channels", "Precision", "Duration").
    static std::string info(const std::string& text, const std::string& field) {
        const size_t at = text.find(field);
        if (at == std::string::npos) return {};
        const size_t colon = text.find(':', at);
        const size_t end = text.find('\n', colon);
        std::string value = text.substr(colon + 1, end - colon - 1);
        value.erase(0, value.find_first_not_of(' '));
        return value;
    }

    // A number of `sox ... -n stat` ("Length (seconds)", "Rough   frequency", ...).
    static double stat(const std::string& text, const std::string& field) {
        const std::string value = info(text, field);
        return value.empty() ? -1 : std::stod(value);
    }

    const testsupport::scratchfolder scratch_;
    const std::filesystem::path folder_ = scratch_.path();
};

} // namespace tolvex
