/*
 * Turns the bytes of a MIDI file into one list of timed messages in three passes. First the chunks
 * are cut out and each track is read into events at absolute ticks, while tempo changes of all
 * tracks go into one map by tick. Then the events are merged by tick, and last a single walk over
 * events and tempo map turns ticks into microseconds. Sizes in the data are clamped to the bytes
 * present, so a track that is cut short still yields the events before the damage.
 */
#include "platform/sound/smffile.h"

#include <algorithm>
#include <map>

namespace plat::sound {

namespace {

constexpr int64_t defaulttempo = 500000;
// Ticks stop growing here, so no sum of deltas overflows.
constexpr int64_t maxticks = int64_t(1) << 40;

// The caller makes sure that the bytes are there. 07 A1 20 gives 500000.
uint32_t bigendian(std::string_view data, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(data[at + size_t(i)]);
    return v;
}

struct tickevent {
    int64_t tick;
    int track;
    size_t order;
    uint32_t message;
};

// The SMF inside a RIFF "RMID" file: the contents of its "data" chunk.
bool unwrapriff(std::string_view& data) {
    // Data that is no RMID file passes through unchanged with true; the header check in
    // readsmfsong then judges it.
    if (data.size() < 12 || data.substr(0, 4) != "RIFF" || data.substr(8, 4) != "RMID") return true;
    uint64_t pos = 12;
    while (pos + 8 <= data.size()) {
        const size_t at = size_t(pos);
        uint32_t size = 0;
        // RIFF sizes are little-endian, unlike those in the MIDI data, so the highest byte is read
        // first from the far end.
        for (int i = 3; i >= 0; --i)
            size = size << 8 | uint8_t(data[at + 4 + size_t(i)]);
        if (data.substr(at, 4) == "data") {
            data = data.substr(at + 8, size_t(std::min<uint64_t>(size, data.size() - at - 8)));
            return true;
        }
        // RIFF chunks are padded to an even length: one of size 5 takes 8 + 5 + 1 = 14 bytes. The
        // 64-bit position cannot wrap on a huge size.
        pos += 8 + uint64_t(size) + (size & 1);
    }
    return false;
}

void readtrack(std::string_view data, int track, std::vector<tickevent>& out, std::map<int64_t, int64_t>& tempos) {
    size_t p = 0;
    int64_t tick = 0;
    uint8_t running = 0;
    const size_t length = data.size();
    while (p < length) {
        tick = std::min(maxticks, tick + readsmfvarlen(data, p));
        if (p >= length) break;
        uint8_t status = uint8_t(data[p]);
        if (status < 0x80) {
            if (running == 0) break; // data bytes with no status to run on: the track is damaged
            // p stays put, since this byte is already the first data byte. running holds just
            // channel statuses, so the branch below consumes data and the loop moves on.
            status = running;
        } else {
            ++p;
        }
        if (status < 0xF0) {
            running = status;
            const int size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (length - p < size_t(size)) break;
            // The bytes 90 3C 40 become 0x403C90. The masks keep stray high bits out of the
            // neighbouring fields.
            uint32_t message = status | uint32_t(uint8_t(data[p]) & 0x7F) << 8;
            if (size == 2) message |= uint32_t(uint8_t(data[p + 1]) & 0x7F) << 16;
            p += size_t(size);
            out.push_back({tick, track, out.size(), message});
        } else if (status == 0xF0 || status == 0xF7) {
            const int64_t size = readsmfvarlen(data, p);
            p += size_t(std::min<int64_t>(size, int64_t(length - p)));
        } else if (status == 0xFF) {
            if (p >= length) break;
            const uint8_t type = uint8_t(data[p++]);
            const int64_t size = readsmfvarlen(data, p);
            const size_t available = size_t(std::min<int64_t>(size, int64_t(length - p)));
            // Keyed by tick, so of several tempo events on one tick the one read last wins, across
            // tracks as well.
            if (type == 0x51 && available >= 3) tempos[tick] = bigendian(data, p, 3);
            p += available;
            if (type == 0x2F) break;
        } else {
            break; // system common messages have no place in a file
        }
    }
}

} // namespace

bool readsmfchunk(std::string_view data, int64_t& position, std::string& id, std::string_view& chunk) {
    const auto length = int64_t(data.size());
    // Position is 1-based, and a piece reaching past the end is cut there.
    auto bytes = [&](int64_t n) {
        return data.substr(size_t(position - 1), size_t(std::min(n, length - position + 1)));
    };
    if (position >= length) return false;
    id = std::string(bytes(4));
    position += 4;
    if (position >= length) return false;
    uint32_t size = 0;
    for (unsigned char c : bytes(4))
        size = size << 8 | c;
    position += 4;
    if (position >= length) return false;
    chunk = size >= 1 ? bytes(size) : std::string_view();
    // May land beyond the data when the stated size is too large; the next call then returns
    // false. A 14-byte header chunk moves the position from 1 to 15.
    position += size;
    return true;
}

// Seven bits a byte, highest first, with the top bit set while more follow: 81 48 gives 128 + 72 =
// 200. Four bytes reach at most 268435455.
int64_t readsmfvarlen(std::string_view data, size_t& position) {
    int64_t value = 0;
    for (int i = 0; i < 4 && position < data.size(); ++i) {
        const auto b = uint8_t(data[position++]);
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0) break;
    }
    return value;
}

bool readsmfsong(std::string_view data, smfsong& song) {
    song = smfsong{};
    if (!unwrapriff(data)) return false;
    int64_t position = 1;
    std::string id;
    std::string_view chunk;
    if (!readsmfchunk(data, position, id, chunk) || id != "MThd" || chunk.size() < 6) return false;
    const uint32_t division = bigendian(chunk, 4, 2);
    std::vector<tickevent> ticked;
    std::map<int64_t, int64_t> tempos;
    int track = 0;
    while (readsmfchunk(data, position, id, chunk))
        if (id == "MTrk") readtrack(chunk, track++, ticked, tempos);
    // Events on one tick go by track, and the stable sort keeps their order within a track.
    std::stable_sort(ticked.begin(), ticked.end(), [](const tickevent& a, const tickevent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    // Microseconds of one tick at a tempo: per quarter note, or fixed by SMPTE frames.
    const bool smpte = (division & 0x8000) != 0;
    // The high byte is a negative frame rate: division 0xE728 means 25 frames of 40 ticks, so a
    // tick lasts 1000 microseconds whatever the tempo.
    const double fps = smpte ? double(-int8_t(division >> 8)) : 0;
    const double perframe = double(division & 0xFF);
    auto tickus = [&](int64_t tempo) {
        if (smpte) return fps > 0 && perframe > 0 ? 1e6 / (fps * perframe) : 0.0;
        // A zero division puts the events at time 0 instead of dividing by zero.
        return division == 0 ? 0.0 : double(tempo) / double(division);
    };
    auto tempo = tempos.begin();
    int64_t current = defaulttempo, lasttick = 0;
    double us = 0;
    for (const auto& e : ticked) {
        // Walk through the tempo changes up to this event's tick.
        while (tempo != tempos.end() && tempo->first <= e.tick) {
            // us is the time at lasttick. At division 480, with the tempo going from 500000 to
            // 250000 at tick 480, an event at tick 960 is due at 500000 + 250000 = 750000.
            us += double(tempo->first - lasttick) * tickus(current);
            lasttick = tempo->first;
            current = tempo->second;
            ++tempo;
        }
        const double at = us + double(e.tick - lasttick) * tickus(current);
        // Rounded just for storing; us keeps its fraction, so rounding errors do not add up.
        song.events.push_back({int64_t(at + 0.5), e.message});
    }
    // Rounded up to whole milliseconds: 750001 microseconds give 751.
    if (!song.events.empty()) song.length = (song.events.back().time + 999) / 1000;
    return true;
}

} // namespace plat::sound
