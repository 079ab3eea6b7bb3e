// The optimised image (".omi"): a picture kept as a zlib-packed BMP file or as a JPEG file,
// whichever is smaller, behind the signature "OMIV1.0" and three free texts.
#pragma once

#include "imaging/formats/bytestream.h"
#include "imaging/formats/picturegraphic.h"

#include <array>
#include <string>

namespace tolvex {

// The size the inner picture of an optimised image states; false for other data.
bool omistatedsize(const std::string& data, int64_t& width, int64_t& height);

class TOptimisedImage : public tpicturegraphic<TOptimisedImage> {
public:
    TOptimisedImage();
    ~TOptimisedImage();

    // "JPG" or "BMP" after a read or a save decision, empty before.
    std::string innerformat;
    // The texts of the first three parts; this system writes them empty and keeps what it read.
    std::array<std::string, 3> texts;

    plat::bitmap& bitmap() { return *bitmap_; }
    const plat::bitmap& bitmap() const { return *bitmap_; }
    // Sizes the picture to the source, fills it white and draws the source at (0, 0).
    void assign(const plat::bitmap& source) { assignpicture(source); }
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
    void reset();

    bool decoded_ = false;
};

} // namespace tolvex
