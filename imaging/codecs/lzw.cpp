/*
 * Turns palette indices into GIF image data and back. The encoder looks up each prefix code plus
 * next index in a hash table, writes the prefix through a bit packer when the pair is new, and
 * adds the pair at the slot where the failed lookup ended. The decoder joins the sub-blocks into
 * one run, rebuilds the same strings from the codes alone and leaves padding and row order to its
 * frame-sized caller. Both sides must widen codes and reset on the same counts, or the stream
 * loses step from there on.
 */
#include "imaging/codecs/lzw.h"

#include "core/diag/swallowed.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tolvex {

namespace {

constexpr uint32_t emptyslot = 0xFFFFFFFF;
// Stored entries stay below this mark: the encoder's highest prefix is 4,094, so its largest key
// is 0xFFEFF and no slot value passes 0xFFEFFFFF.
constexpr uint32_t emptybelow = 0xFFFFF000;
// Probing doubles the slot modulo 8,009, which cycles through 4,004 slots; the table stops
// taking entries below that so that every probe meets an empty slot.
constexpr int maxentries = 4000;

constexpr int clearcode = 256;
constexpr int endcode = 257;
constexpr int firstcode = 258;
// Stopping at 4,094 leaves at most 3,837 strings between clears, which is under maxentries, so the
// encoder's table never refuses one.
constexpr int lastcode = 4094;

} // namespace

int lzwhash(uint32_t key) {
    return static_cast<int>((key ^ (key >> 4)) % thashtable::slots);
}

// Doubling 0 would stay at 0 for ever, so slot 0 moves to 8,008, from where the walk goes on to
// 8,007.
int lzwprobe(int slot) {
    return slot == 0 ? thashtable::slots - 1 : (2 * slot) % thashtable::slots;
}

// A failed allocation leaves the pointer null; lookups then find nothing and additions do nothing.
// The encoder still writes a valid stream, one code for each index plus the clears.
thashtable::thashtable() : slots_(new (std::nothrow) uint32_t[slots]) {
    clear();
}

thashtable::~thashtable() {
    delete[] slots_;
}

void thashtable::clear() {
    if (slots_) std::memset(slots_, 0xFF, sizeof(uint32_t) * slots);
    count_ = 0;
}

void thashtable::add(uint32_t key, int code) {
    if (!slots_ || count_ >= maxentries) return;
    int s = lzwhash(key);
    while (slots_[s] < emptybelow)
        s = lzwprobe(s);
    slots_[s] = (key << 12) + (static_cast<uint32_t>(code) & 4095);
    ++count_;
}

int thashtable::find(uint32_t key) const {
    int slot;
    return find(key, slot);
}

int thashtable::find(uint32_t key, int& emptyslot) const {
    emptyslot = -1;
    if (!slots_) return -1;
    const uint32_t wanted = key << 12;
    int s = lzwhash(key);
    for (;;) {
        const uint32_t v = slots_[s];
        if (v >= emptybelow) {
            emptyslot = s;
            return -1;
        }
        if ((v & ~4095u) == wanted) return static_cast<int>(v & 4095);
        s = lzwprobe(s);
    }
}

// The slot must come from a find of the same key with no change to the table in between, since
// nothing here checks that it is still empty.
void thashtable::addat(int emptyslot, uint32_t key, int code) {
    if (!slots_ || emptyslot < 0 || count_ >= maxentries) return;
    slots_[emptyslot] = (key << 12) + (static_cast<uint32_t>(code) & 4095);
    ++count_;
}

namespace {

// Packs codes least significant bit first into sub-blocks of up to 255 bytes, written
// straight into a buffer sized for the worst case.
class codewriter {
public:
    explicit codewriter(uint8_t* out) : out_(out), start_(out) { block_ = out_++; }

    void put(int code, int width) {
        // Fewer than 8 bits wait here between calls, so a code must fit its width or its high bits
        // would mix into the next one. Clear code 256 at 9 bits gives byte 0 and leaves a single 1
        // bit.
        acc_ |= static_cast<uint64_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            byte(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }

    // Flushes the last bits and closes the sub-blocks; answers the bytes written.
    size_t finish() {
        if (bits_ > 0) byte(static_cast<uint8_t>(acc_));
        const int pending = static_cast<int>(out_ - block_ - 1);
        // With nothing pending, the length byte already reserved for the next block becomes the
        // terminator and is counted in the size.
        if (pending > 0) {
            *block_ = static_cast<uint8_t>(pending);
            *out_++ = 0;
        } else {
            *block_ = 0; // the empty block is the terminator
        }
        return static_cast<size_t>(out_ - start_);
    }

private:
    void byte(uint8_t b) {
        *out_++ = b;
        if (out_ - block_ == 256) {
            *block_ = 255;
            block_ = out_++;
        }
    }

    uint8_t* out_;
    uint8_t* start_;
    uint8_t* block_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

bool encodeinto(const std::string& indices, std::string& output, std::string& error) {
    error = "Unexpected error";
    const size_t n = indices.size();
    if (n <= 2) return false;
    try {
        // At most 12 bits a code, one code an index plus clears and the end code.
        const size_t codes = n + n / (lastcode - firstcode) + 4;
        const size_t packed = codes * 12 / 8 + 2;
        std::vector<uint8_t> buffer(1 + packed + packed / 255 + 4);
        buffer[0] = 8;
        codewriter out(buffer.data() + 1);
        thashtable table;
        const auto* p = reinterpret_cast<const uint8_t*>(indices.data());
        int width = 9;
        int next = firstcode;
        out.put(clearcode, width);
        int prefix = p[0];
        for (size_t i = 1; i < n; ++i) {
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | p[i];
            int slot;
            const int code = table.find(key, slot);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            out.put(prefix, width);
            // Tested before the new string is added, because the decoder is one string behind:
            // when next is 512 here, the decoder also reaches 512 after this code, and both take
            // 10 bits for the following one.
            if (next >= (1 << width) && width < 12) ++width;
            prefix = p[i];
            // The pair at hand is not added when the table is full; its last index already became
            // the prefix and starts the first string after the clear.
            if (next > lastcode) {
                out.put(clearcode, width);
                table.clear();
                next = firstcode;
                width = 9;
            } else {
                table.addat(slot, key, next++);
            }
        }
        out.put(prefix, width);
        if (next >= (1 << width) && width < 12) ++width;
        out.put(endcode, width);
        const size_t used = 1 + out.finish();
        output.assign(reinterpret_cast<const char*>(buffer.data()), used);
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace

void joinsubblocks(int64_t& position, const std::string& data, std::vector<uint8_t>& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    const int64_t size = static_cast<int64_t>(data.size());
    while (position < size) {
        const int n = d[position++];
        if (n == 0) return;
        const int64_t take = std::min<int64_t>(n, size - position);
        bytes.insert(bytes.end(), d + position, d + position + take);
        position += take;
    }
}

namespace {

// Stored rows go to every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from
// 1: a height of 10 fills rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The string must hold height x width
// indices.
void deinterlace(std::string& indices, int height, int width) {
    std::string rows(indices.size(), '\0');
    const size_t w = static_cast<size_t>(width);
    size_t from = 0;
    static constexpr int starts[4] = {0, 4, 2, 1};
    static constexpr int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            std::memcpy(rows.data() + static_cast<size_t>(y) * w, indices.data() + from * w, w);
            ++from;
        }
    }
    indices.swap(rows);
}

} // namespace

bool lzwencode(const std::string& indices, std::string& output, std::string& error) {
    return encodeinto(indices, output, error);
}

bool lzwencodeinplace(std::string& indices, std::string& error) {
    std::string output;
    if (!encodeinto(indices, output, error)) return false;
    indices.swap(output);
    return true;
}

size_t lzwdecodestream(int64_t& position, const std::string& data, size_t most, std::string& indices) {
    indices.clear();
    if (position < 0) return 0;
    try {
        if (position >= static_cast<int64_t>(data.size())) return 0;
        const int minsize = static_cast<uint8_t>(data[position++]);
        std::vector<uint8_t> stream;
        // Runs before the size check so that the position passes the image data even when the code
        // size is refused.
        joinsubblocks(position, data, stream);
        // Code sizes past 11 leave no room for a table of 12-bit codes.
        if (minsize < 1 || minsize > 11) return 0;

        // Kept per thread and not cleared between calls; a code is checked against next before its
        // entry is read, so left-over strings are not reached.
        static thread_local uint16_t prefix[4096];
        static thread_local uint8_t suffix[4096];
        static thread_local uint8_t first[4096];
        static thread_local uint16_t length[4096];
        const int clear = 1 << minsize;
        const int end = clear + 1;
        for (int i = 0; i < clear; ++i) {
            suffix[i] = first[i] = static_cast<uint8_t>(i);
            length[i] = 1;
            prefix[i] = 0;
        }
        size_t pos = 0;
        int width_ = minsize + 1;
        int next = end + 1;
        int prev = -1;
        uint64_t acc = 0;
        int bits = 0;
        size_t in = 0;
        const size_t inlength = stream.size();
        // The output is sized once. The k-th code stands for at most k indices (a new string is
        // one longer than the longest before it) and never more than the table's 4,096, so the
        // data's own length bounds the output as well as the frame does; a code that runs past
        // the frame lands in the spare room behind it and is cut off at the end.
        const uint64_t codes = uint64_t(inlength) * 8 / uint64_t(width_);
        // 100 bytes at 9 bits hold 88 codes, so at most 88 x 89 / 2 = 3,916 indices.
        const uint64_t bound = codes <= 4096 ? codes * (codes + 1) / 2 : 4096ull * 4097 / 2 + (codes - 4096) * 4096;
        indices.resize(size_t(std::min<uint64_t>(most, bound)) + 4096);
        uint8_t* out = reinterpret_cast<uint8_t*>(indices.data());

        // Follows the prefix chain from the last index to the first, writing backwards from the
        // end that the stored length gives.
        auto emit = [&](int code) {
            const size_t len = length[code];
            uint8_t* q = out + pos + len;
            int c = code;
            while (c >= clear) {
                *--q = suffix[c];
                c = prefix[c];
            }
            *--q = static_cast<uint8_t>(c);
            pos += len;
        };

        while (pos < most) {
            while (bits < width_ && in < inlength) {
                acc |= static_cast<uint64_t>(stream[in++]) << bits;
                bits += 8;
            }
            if (bits < width_) break;
            const int code = static_cast<int>(acc & ((1u << width_) - 1));
            acc >>= width_;
            bits -= width_;

            if (code == clear) {
                next = end + 1;
                width_ = minsize + 1;
                prev = -1;
                continue;
            }
            if (code == end) break;
            if (prev < 0) {
                if (code >= next) break;
                emit(code);
                prev = code;
                continue;
            }
            if (code < next) {
                // A full table takes no more strings, but decoding goes on at 12 bits until a
                // clear.
                if (next < 4096) {
                    prefix[next] = static_cast<uint16_t>(prev);
                    suffix[next] = first[code];
                    first[next] = first[prev];
                    length[next] = static_cast<uint16_t>(length[prev] + 1);
                    ++next;
                }
                emit(code);
            } else if (code == next && next < 4096) {
                // The code names the string being built now: the previous one plus its own first
                // index. Indices 5, 5, 5 are sent as 5 then 258, and 258 is made here as 5, 5
                // before emit reads it.
                prefix[next] = static_cast<uint16_t>(prev);
                suffix[next] = first[prev];
                first[next] = first[prev];
                length[next] = static_cast<uint16_t>(length[prev] + 1);
                ++next;
                emit(code);
            } else {
                break; // a code the table does not hold yet
            }
            if (next == (1 << width_) && width_ < 12) ++width_;
            prev = code;
        }
        pos = std::min(pos, most);
        indices.resize(pos);
        return pos;
    } catch (...) {
        swallowed();
        indices.clear();
        return 0;
    }
}

size_t lzwdecode(int64_t& position, const std::string& data, bool interlaced, int height, int width,
                 std::string& indices) {
    indices.clear();
    if (height <= 0 || width <= 0 || position < 0) return 0;
    try {
        const size_t total = static_cast<size_t>(height) * static_cast<size_t>(width);
        const size_t decoded = lzwdecodestream(position, data, total, indices);
        // Padding comes before deinterlacing, which copies whole rows up to the full height.
        indices.resize(total, '\0');
        if (interlaced) deinterlace(indices, height, width);
        return decoded;
    } catch (...) {
        swallowed();
        indices.clear();
        return 0;
    }
}

} // namespace tolvex
