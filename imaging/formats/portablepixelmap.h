// The Netpbm pictures PBM, PGM and PPM, plain (P1 to P3) and raw (P4 to P6), read into and
// written from a 24-bit bitmap.
#pragma once

#include "imaging/formats/bytestream.h"
#include "imaging/formats/picturegraphic.h"
#include "platform/gfx/bitmap.h"

namespace tolvex {

// The size a PBM, PGM or PPM header states; false when the data has no such header.
bool pnmstatedsize(const std::string& data, int64_t& width, int64_t& height);

class TPortablePixelmap : public tpicturegraphic<TPortablePixelmap> {
public:
    TPortablePixelmap();

    // Read from and write at the stream's current position. Neither reports a result:
    // lastloaddecoded() tells whether the last load found a usable header. Saving writes
    // the picture's kind, and nothing while no kind is set.
    void LoadFromStream(bytestreamport& stream);
    void SaveToStream(bytestreamport& stream);
    bool lastloaddecoded() const { return decoded_; }

    // Kinds 1 to 6 stand for P1 to P6; 0 is "not set".
    void settype(int kind);
    int kind() const { return kind_; }
    // Parenthesised so the C library's isascii macro leaves the name alone.
    static bool(isascii)(int kind) { return kind < 4; }

    plat::bitmap& bitmap() { return *bitmap_; }
    const plat::bitmap& bitmap() const { return *bitmap_; }
    void assign(const plat::bitmap& source);
    void assign(const TPortablePixelmap& source);

private:
    int kind_ = 0;
    bool decoded_ = false;
};

} // namespace tolvex
