// The shell services; bare until the application shell fills them in.
#pragma once

#include "core/services/rootobject.h"

#include <cstddef>
#include <cstdint>

namespace tolvex {

class tmisc : public trootobject {
public:
    // The standard CRC-32 (polynomial 0xEDB88320, as zlib and PNG use it): the table, built
    // once, and one byte's step. A whole checksum starts from 0xFFFFFFFF and ends inverted.
    static const uint32_t* crctable();
    static uint32_t crcbyte(uint32_t crc, uint8_t value);
    // The checksum of a run of bytes continuing from a previous one (0 to start).
    static uint32_t crc32(uint32_t previous, const uint8_t* data, size_t count);
};

class tsplash : public trootobject {};

class tpg : public trootobject {};

} // namespace tolvex
