// A binary PPM as pdftoppm writes it, read back for its pixels.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tolvex {

struct ppm {
    int width = 0, height = 0;
    std::string data;
    const uint8_t* at(int x, int y) const { return reinterpret_cast<const uint8_t*>(data.data()) + (y * width + x) * 3; }
};

// A binary PPM; its header may carry comment lines. Empty when it is not one.
inline ppm readppm(const std::string& bytes) {
    ppm p;
    size_t at = 0;
    const auto token = [&] {
        for (;;) {
            while (at < bytes.size() && std::isspace(uint8_t(bytes[at])))
                ++at;
            if (at >= bytes.size() || bytes[at] != '#') break;
            at = bytes.find('\n', at);
        }
        const size_t start = at;
        while (at < bytes.size() && !std::isspace(uint8_t(bytes[at])))
            ++at;
        return bytes.substr(start, at - start);
    };
    if (token() != "P6") return {};
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    if (token() != "255" || at >= bytes.size()) return {};
    p.data = bytes.substr(at + 1);
    if (p.width <= 0 || p.data.size() < size_t(p.width) * p.height * 3) p = {};
    return p;
}

} // namespace tolvex
