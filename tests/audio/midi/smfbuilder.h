// Builds Standard MIDI File bytes for the tests: a header, tracks and their events.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tolvex::smf {

// Takes the low bytes of the number, highest first: be(0x1234, 2) gives 12 34. Higher bits are
// dropped without notice, and a count above 4 would shift by 32 bits or more, which is undefined.
inline std::string be(uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(v >> (8 * i) & 0xFF);
    return out;
}

// Built from the end: the last byte holds the low 7 bits, and each further group goes in front
// with its top bit set to say that more follows. 200 becomes 81 48, and 0 still gives one byte.
inline std::string varlen(uint32_t v) {
    std::string out(1, char(v & 0x7F));
    for (v >>= 7; v != 0; v >>= 7)
        out.insert(out.begin(), char(0x80 | (v & 0x7F)));
    return out;
}

inline std::string header(int format, int tracks, int division = 96) {
    return "MThd" + be(6, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
}

inline std::string chunk(const std::string& id, const std::string& data) {
    return id + be(uint32_t(data.size()), 4) + data;
}

inline std::string track(const std::string& events) {
    return chunk("MTrk", events);
}

// One event: its delta time, then its bytes as they stand.
inline std::string ev(uint32_t delta, std::initializer_list<int> bytes) {
    std::string out = varlen(delta);
    for (int b : bytes)
        out += char(b);
    return out;
}

inline std::string on(uint32_t delta, int note, int velocity = 100, int channel = 0) {
    return ev(delta, {0x90 | channel, note, velocity});
}

inline std::string off(uint32_t delta, int note, int channel = 0) {
    return ev(delta, {0x80 | channel, note, 0});
}

inline std::string tempo(uint32_t delta, uint32_t microseconds) {
    return varlen(delta) + "\xFF\x51\x03" + be(microseconds, 3);
}

inline std::string endoftrack(uint32_t delta = 0) {
    return ev(delta, {0xFF, 0x2F, 0x00});
}

} // namespace tolvex::smf
