#pragma once
// sox's reading of a WAVE file the tests render: its length, peak and RMS amplitude.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvex {

struct soxstat {
    double length = -1, maximum = -1, rms = -1;
};

// The whole file, or the part from start for length seconds; -1 in a field sox did not report.
inline soxstat measure(const std::string& path, double start = 0, double length = 0) {
    std::string command = "sox '" + path + "' -n";
    if (length > 0) command += " trim " + std::to_string(start) + " " + std::to_string(length);
    command += " stat 2>&1";
    soxstat out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 256> line{};
    auto value = [](const std::string& text) { return std::strtod(text.c_str() + text.find(':') + 1, nullptr); };
    while (std::fgets(line.data(), int(line.size()), pipe) != nullptr) {
        const std::string text = line.data();
        if (text.rfind("Length (seconds):", 0) == 0) out.length = value(text);
        if (text.rfind("Maximum amplitude:", 0) == 0) out.maximum = value(text);
        if (text.rfind("RMS     amplitude:", 0) == 0) out.rms = value(text);
    }
    pclose(pipe);
    return out;
}

} // namespace tolvex
