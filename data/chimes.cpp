/*
 * Turns a written list of notes into the bytes of a one-track MIDI file held in a string. The text
 * is first read into strikes, a pitch and a start tick each; every strike then yields a note-on
 * and a note-off, which are sorted by time and written as differences from the event before. The
 * result is assembled only after the whole list has parsed, so a failure leaves it empty and gives
 * the reason instead.
 */
#include "data/chimes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

namespace tolvexdata {

namespace {

// Follows from the tempo and division written below: 600,000 microseconds a quarter note / 120
// ticks = 5 ms. Changing one alone shifts the playing speed.
constexpr int tickms = 5;
constexpr int tubularbells = 14;
constexpr int velocity = 100;

std::string be(uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(v >> (8 * i) & 0xFF);
    return out;
}

// Seven bits a byte, highest group first, the top bit set on all but the last byte: 200 becomes
// 0x81 0x48.
std::string varlen(uint32_t v) {
    std::string out(1, char(v & 0x7F));
    for (v >>= 7; v != 0; v >>= 7)
        out.insert(out.begin(), char(0x80 | (v & 0x7F)));
    return out;
}

// "G#4" is 68, "Bb3" 58; C4 is middle C (60).
bool notenumber(const std::string& name, int& note) {
    static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (name.empty() || !steps.count(name[0])) return false;
    int n = steps.at(name[0]);
    size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) n += name[i++] == '#' ? 1 : -1;
    // One or two digits must remain, which also keeps the octave small; "C10" passes here but
    // gives 132 and fails the range check.
    if (i >= name.size() || name.size() - i > 2) return false;
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        octave = octave * 10 + (name[i] - '0');
    }
    note = 12 * (octave + 1) + n;
    return note >= 0 && note <= 127;
}

struct event {
    int64_t tick;
    int order; // note-offs before note-ons at the same tick
    std::string bytes;
};

} // namespace

bool chimepart(const std::string& notes, int ringms, std::string& smf, std::string& error) {
    smf.clear();
    struct strike {
        int note;
        int64_t on;
    };
    std::vector<strike> strikes;
    std::istringstream words(notes);
    std::string word;
    int64_t at = 0;
    while (words >> word) {
        const size_t slash = word.find('/');
        int note = 0;
        if (slash == std::string::npos || !notenumber(word.substr(0, slash), note)) {
            error = "the note \"" + word + "\" is not a name, an octave, \"/\" and milliseconds";
            return false;
        }
        int gap = 0;
        try {
            gap = std::stoi(word.substr(slash + 1));
        } catch (...) {
            // Text without a number, or one too large for an int, joins the rejected gaps below.
            gap = -1;
        }
        if (gap <= 0 || gap > 60000) {
            error = "the note \"" + word + "\" has no time to the next note";
            return false;
        }
        // Milliseconds are summed before dividing, so rounding never accumulates: gaps of 7 ms
        // start at ticks 0, 1, 2, 4.
        strikes.push_back({note, at / tickms});
        at += gap;
    }
    if (strikes.empty()) {
        error = "the part has no note";
        return false;
    }
    const int64_t ring = std::max(ringms, tickms) / tickms;
    std::vector<event> events;
    int64_t last = 0;
    for (size_t i = 0; i < strikes.size(); ++i) {
        int64_t off = strikes[i].on + ring;
        // A bell that strikes again is damped just before, so no pitch ever overlaps itself.
        for (size_t j = i + 1; j < strikes.size(); ++j)
            if (strikes[j].note == strikes[i].note) {
                off = std::min(off, strikes[j].on);
                break;
            }
        // At least one tick long: an off at its own strike's tick would sort before the on and
        // leave the note sounding.
        off = std::max(off, strikes[i].on + 1);
        events.push_back({strikes[i].on, 1, {char(0x90), char(strikes[i].note), char(velocity)}});
        events.push_back({off, 0, {char(0x80), char(strikes[i].note), char(0)}});
        last = std::max(last, off);
    }
    std::stable_sort(events.begin(), events.end(), [](const event& a, const event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // Tempo, instrument, volume and pan come first: the player takes settings only before a
    // track's second note.
    std::string track = varlen(0) + "\xFF\x51\x03" + be(600000, 3);
    track += varlen(0) + std::string{char(0xC0), char(tubularbells)};
    track += varlen(0) + std::string{char(0xB0), 7, 110};
    track += varlen(0) + std::string{char(0xB0), 10, 64};
    int64_t now = 0;
    for (const event& e : events) {
        track += varlen(uint32_t(e.tick - now)) + e.bytes;
        now = e.tick;
    }
    // The explicit length keeps the closing zero byte, which a plain literal would lose.
    track += varlen(uint32_t(last + 2 - now)) + std::string("\xFF\x2F\x00", 3);
    smf = "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(120, 2) + "MTrk" + be(uint32_t(track.size()), 4) + track;
    return true;
}

} // namespace tolvexdata
