// The program's own beeps: six short sine tones, one per system sound, rendered as 16-bit
// mono PCM at 16,000 frames a second, a format in which one millisecond is 16 whole frames.
// A beep of a burst is a 5 ms slice of the default tone, so a burst of k beeps is one tone of
// k x 5 ms; the pause between bursts is silence. Every tone starts and ends with a 2 ms ramp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

enum class tonekind { defaultsound, asterisk, exclamation, criticalstop, question, beep };

struct tonesound {
    int hertz;
    int ms;
};

// Pitch and length of each tone; no two share a pitch.
tonesound toneof(tonekind kind);

constexpr int tonerate = 16000;
constexpr int tonebytesperms = tonerate / 1000 * 2;
constexpr int beepms = 5;
constexpr int64_t tonecapms = 60000; // the longest piece rendered; the rest of a tune is dropped

// A piece of tones and silences built from the front, never longer than the cap. A tone
// that follows one of the same kind directly lengthens it: the two sound as one.
class tonepiece {
public:
    // A sine of the kind's pitch for ms milliseconds.
    void addtone(tonekind kind, int ms);
    void addtone(tonekind kind) { addtone(kind, toneof(kind).ms); }
    void addsilence(int ms);
    // Another piece after this one, as far as the cap allows.
    void append(const tonepiece& other);
    // Bursts of beeps with a pause between them (none before the first), as the beep
    // series of the core routines asks.
    void addseries(int series, int pausems, int beeps);

    bool full() const { return ms_ >= tonecapms; }
    int64_t ms() const { return ms_; }
    bool empty() const { return ms_ == 0; }
    // Little-endian 16-bit mono samples at tonerate, each tone ramped at both ends.
    std::string render() const;

private:
    struct segment {
        bool tone;
        tonekind kind;
        int64_t ms;
    };
    void add(bool tone, tonekind kind, int64_t ms);
    std::vector<segment> segments_;
    int64_t ms_ = 0;
};

} // namespace tolvex
