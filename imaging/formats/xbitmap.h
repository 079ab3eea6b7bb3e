// X11 bitmaps in their C-source form (".xbm"): read into and written from a 24-bit bitmap.
#pragma once

#include "imaging/formats/bytestream.h"
#include "imaging/formats/picturegraphic.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The size an X bitmap's defines state; false when the data has no such header.
bool xbmstatedsize(const std::string& data, int64_t& width, int64_t& height);

class TXBitmap : public tpicturegraphic<TXBitmap> {
public:
    TXBitmap();

    // Read from and write at the stream's current position. Neither reports a result:
    // lastloaddecoded() tells whether the last load found a usable header.
    void LoadFromStream(bytestreamport& stream);
    void SaveToStream(bytestreamport& stream);
    bool lastloaddecoded() const { return decoded_; }

    plat::bitmap& bitmap() { return *bitmap_; }
    const plat::bitmap& bitmap() const { return *bitmap_; }
    // Sizes the picture to the source and copies it; the result is 24-bit.
    void assign(const plat::bitmap& source);

private:
    bool decoded_ = false;
};

} // namespace tolvex
