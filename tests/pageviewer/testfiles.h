// Small files the viewer's tests serve: a valid picture and record archives.
#pragma once

#include "core/services/shellservices.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvex::testing {

// A 2 x 1 BMP: red, then green.
inline std::string bmp() {
    std::string b = "BM";
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [&](uint16_t v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    for (uint32_t v : {14u + 40 + 8, 0u, 54u, 40u, 2u, 1u})
        le32(v);
    le16(1);
    le16(24);
    for (uint32_t v : {0u, 8u, 0u, 0u, 0u, 0u})
        le32(v);
    b += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    return b;
}

// A record archive of the named files.
inline std::string archiveof(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string archive, error;
    int used = 0;
    for (const auto& [name, data] : files)
        tmisc::archivestore(used, archive, name, data, error);
    tmisc::archivestore(used, archive, "", "", error);
    return archive;
}

} // namespace tolvex::testing
