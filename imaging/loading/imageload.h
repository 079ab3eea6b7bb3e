// Decoding image data of any supported format into a bitmap, the BMP/JPEG coding helpers, the
// universal encoder, and size fitting.
#pragma once

#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// Unwrapping passes and nested animation headers allowed together before data counts as corrupt.
constexpr int maxunwrapdepth = 16;

// Decodes data into the target; wrapped data (ZIP, B64, C64, IOC, IOR) is unwrapped in place
// first, so afterwards the variable holds the innermost image data. On failure the target is
// 1 x 1 and the error names the reason; the error is empty after success.
bool loadimage(plat::bitmap* target, std::string& data, std::string& error);
bool loadimage(tbitmapenhanced* target, std::string& data, std::string& error);

// What a reader answers for a header whose size passes the bitmap caps, before it allocates.
inline constexpr const char* capacityreached = "Capacity reached";

// False when a header claims a picture beyond the bitmap caps.
bool imagesizeallowed(const std::string& data);
// The size the data's header states (also past the caps), for every reader that answers
// capacityreached; false for data that states none (wrapped data included).
bool statedimensions(const std::string& data, int64_t& width, int64_t& height);

// The "ANM:" header in front of image data: frames, delay, flags and frame list. Reading resets
// the record and answers false when the header has no end ("#" or a zero byte).
bool readanmheader(const std::string& data, tanimationinformation& info);
bool writeanmheader(std::string& data, const tanimationinformation& info);

// The BMP file of a bitmap; the zlib-packed BMP file of a picture.
bool bitmapdata(plat::bitmap* b, std::string& out, std::string& error);
bool zipwrap(plat::bitmap* picture, std::string& out, std::string& error);
// Reads data as a BMP file or, failing that, as a JPEG file.
bool decodebmporjpeg(plat::bitmap* b, const std::string& data);
// Quality is taken as its low byte, pulled into 1..100.
bool encodejpeg(plat::bitmap* b, std::string& out, std::string& error, int quality);
// The first of the qualities 50, 40, 30, 20, 10 that comes to about 0.2 byte per pixel.
bool encodejpegfitted(plat::bitmap* picture, std::string& out, std::string& error);

// Encodes the image in the format its record names (BMP for a plain bitmap). With cutandflip a
// strip is cut to its first frame for formats that keep no frames, and flips are applied for
// formats that keep no flip flags.
bool encodeimage(plat::bitmap* image, bool cutandflip, std::string& out, std::string& error);
bool encodeimage(tbitmapenhanced* image, bool cutandflip, std::string& out, std::string& error);
// Whether the encoder knows the format name (any case).
bool isencoderformat(const std::string& format);
bool saveimage(plat::bitmap* image, std::string& out, std::string& error);
bool saveimage(tbitmapenhanced* image, std::string& out, std::string& error);

// Loads data and, when its format or sub-format differs from the wanted one, encodes it anew.
bool convertimagedata(std::string& data, const std::string& format, const std::string& subformat, std::string& error);

// Shrinks only; the given sides count as at least 1, but a very thin picture can come out 0
// on its short side.
void fitsize(int maxwidth, int maxheight, int width, int height, int& outwidth, int& outheight);
// Enlarges or shrinks keeping the proportions; each side at least 1.
void scaletofit(int maxwidth, int maxheight, int width, int height, int& outwidth, int& outheight);

} // namespace tolvex
