// The optimised image (".omi"): a picture kept as a zlib-packed BMP file or as a JPEG file,
// whichever is smaller, behind the signature "OMIV1.0" and three free texts.
#pragma once

#include "imaging/formats/bytestream.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class TOptimisedImage {
public:
    // sender, stage (0 starting, 1 running, 2 ending), percent, redraw, rectangle, message
    using tprogress = std::function<void(TOptimisedImage*, int, int, bool, plat::rect, const std::string&)>;

    TOptimisedImage();
    ~TOptimisedImage();
    TOptimisedImage(const TOptimisedImage&) = delete;
    TOptimisedImage& operator=(const TOptimisedImage&) = delete;

    tprogress onprogress;
    // "JPG" or "BMP" after a read or a save decision, empty before.
    std::string innerformat;
    // The texts of the first three parts; this system writes them empty and keeps what it read.
    std::array<std::string, 3> texts;

    plat::bitmap& bitmap() { return *bitmap_; }
    const plat::bitmap& bitmap() const { return *bitmap_; }
    bool empty() const { return bitmap_->empty(); }
    int width() const { return bitmap_->width(); }
    int height() const { return bitmap_->height(); }
    void setwidth(int width);
    void setheight(int height);
    // Stretches the picture over the rectangle.
    void Draw(plat::canvas& canvas, const plat::rect& r);
    // Sizes the picture to the source, fills it white and draws the source at (0, 0).
    void assign(const plat::bitmap& source);
    void assign(const TOptimisedImage& source);

    // Read everything from the stream's position to its end, or write the container there.
    // Neither reports a result: lastloaddecoded() tells whether the last load decoded, and a
    // save that fails writes nothing.
    void LoadFromStream(bytestreamport& stream);
    void SaveToStream(bytestreamport& stream);
    bool lastloaddecoded() const { return decoded_; }

    // The image data of the smaller encoding, and innerformat set to its name.
    bool tryencodings(std::string& data);
    // The whole container; empty on any failure.
    std::string build();
    // Reads a container; on failure the texts are cleared and the picture is 300 x 300 white.
    bool parse(const std::string& text);

private:
    void progress(int stage, int percent, const std::string& message);
    void reset();

    countedbitmap bitmap_;
    uint32_t lastprogress_ = 0;
    bool decoded_ = false;
};

} // namespace tolvex
