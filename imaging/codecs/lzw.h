// GIF's LZW compression: the encoder with its fixed string table and the decoder that turns
// a frame's sub-blocks back into palette indices.
#pragma once

#include "core/services/objectex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// The encoder's string table: 8,009 slots, each holding key x 4,096 + code, where the key is
// prefix code x 256 + next index. A slot at 0xFFFFF000 or more is empty.
class thashtable : public tobjectex {
public:
    static constexpr int slots = 8009;

    thashtable();
    ~thashtable() override;

    void clear();
    void add(uint32_t key, int code);
    // The code stored for the key, or -1.
    int find(uint32_t key) const;
    // find that also gives the empty slot where the probe ended (-1 when the table is gone),
    // so that the string missing there is added by addat without probing again.
    int find(uint32_t key, int& emptyslot) const;
    void addat(int emptyslot, uint32_t key, int code);

private:
    uint32_t* slots_;
    int count_ = 0;
};

int lzwhash(uint32_t key);
int lzwprobe(int slot);

// The index string encoded as GIF image data: the minimum code size 8, the codes in
// sub-blocks and the block terminator. Fails with "Unexpected error" for 2 indices or fewer.
bool lzwencode(const std::string& indices, std::string& output, std::string& error);
bool lzwencodeinplace(std::string& indices, std::string& error);

// Joins the sub-blocks at position into one run of bytes; the position ends after their
// terminator, or at the end of the data.
void joinsubblocks(int64_t& position, const std::string& data, std::vector<uint8_t>& bytes);

// Decodes the image data at position (the minimum code size byte) into height x width
// indices, row by row; rows of an interlaced image are put back in order. A broken code
// stream leaves the indices decoded so far (the rest 0). The position ends after the block
// terminator of the image data, or at the end of the data. Answers the count of indices
// decoded, counted in stream order.
size_t lzwdecode(int64_t& position, const std::string& data, bool interlaced, int height, int width,
                 std::string& indices);
// The same decoding without a frame: at most `most` indices in stream order, and only as many
// as the data holds, so the work follows the data rather than a frame's claimed size.
size_t lzwdecodestream(int64_t& position, const std::string& data, size_t most, std::string& indices);

} // namespace tolvex
