// The packed name/value list: a signature, then records of a 2-byte name length, a 4-byte
// value length (bit 31 clear), the name and the value, little-endian, to the end of the string.
// A tnv writes or reads such a list inside a string variable of its caller.
#pragma once

#include <cstdint>
#include <string>

#include "core/services/objectex.h"

namespace tolvex {

class tnv : public tobjectex {
public:
    static constexpr uint32_t maxname = 65535;

    tnv() = default;
    ~tnv() override = default;

    // The caller's string variable; it must outlive its use here.
    std::string* target = nullptr;
    int32_t recordcount = 0; // records written or read since the last begin
    int32_t used = 0;        // bytes of the target in use (writing) or its length (reading)
    int32_t position = 0;    // 1-based start of the next record while reading

    // Empties the target, forgets it and zeroes the counters.
    void reset();

    bool beginwrite(const std::string& signature, std::string& error);
    // A non-empty name appends a record (names beyond 65,535 bytes are cut); an empty name
    // ends the pack, cutting the target to the bytes in use.
    bool addref(const std::string& name, const std::string& value, std::string& error);
    bool add(const std::string& name, const std::string& value);

    bool beginread(const std::string& signature, std::string& error);
    bool hasmore() const;
    // "Data corrupt" when the record does not fit; the position still moves past its header.
    bool readrecord(std::string& name, std::string& value, std::string& error);
};

// A new tnv without a target; nullptr when it cannot be made.
tnv* newnv();

} // namespace tolvex
