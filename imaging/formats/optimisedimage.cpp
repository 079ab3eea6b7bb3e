/*
 * Saves a picture in whichever of two encodings wins on size and loads it again. build lets
 * tryencodings pick the encoding and set innerformat, then appends the texts, the format name and
 * the data as length-prefixed parts. parse walks the same parts through readparts, checks the
 * stated size with innersize and only then decodes. The stream methods wrap these two and swallow
 * exceptions, so a caller learns the outcome of a load from the decoded flag.
 */
#include "imaging/formats/optimisedimage.h"

#include "core/diag/swallowed.h"
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/jpeg.h"

#include <algorithm>

namespace tolvex {

namespace {

const std::string signature("OMIV1.0\0", 8);

// The JPEG may grow this much over its quality-20 size while the quality rises.
constexpr int64_t jpeggrowth = 12000;

// The three texts, the inner format and its data, read without decoding anything.
bool readparts(const std::string& text, std::array<std::string, 3>& texts, std::string& format, std::string& data) {
    const size_t zero = text.find('\0');
    if (zero == std::string::npos || text.compare(0, zero + 1, signature) != 0) return false;
    // The part reader counts from 1: the signature's zero is at index 7, so the first part starts
    // at position 9.
    int32_t position = static_cast<int32_t>(std::min<size_t>(zero + 2, 0x7FFFFFFF));
    bool ok = true;
    for (auto& t : texts)
        ok = ok && tio::readpart(position, text, t);
    return ok && tio::readpart(position, text, format) && (format == "JPG" || format == "BMP") &&
           tio::readpart(position, text, data);
}

// The size the inner picture's header states; a packed BMP is inflated only as far as its header.
bool innersize(const std::string& format, const std::string& data, int64_t& width, int64_t& height) {
    if (format == "JPG") return statedimensions(data, width, height);
    std::string part, head;
    int32_t position = 1;
    return tio::readpart(position, data, part) && zlibhead(part, 64, head) && statedimensions(head, width, height);
}

} // namespace

// The texts are read only to get past them to the format and its data.
bool omistatedsize(const std::string& data, int64_t& width, int64_t& height) {
    std::array<std::string, 3> texts;
    std::string format, inner;
    return readparts(data, texts, format, inner) && innersize(format, inner, width, height);
}

TOptimisedImage::TOptimisedImage() = default;

TOptimisedImage::~TOptimisedImage() = default;

void TOptimisedImage::assign(const TOptimisedImage& source) {
    // Assigning a picture resizes and whitens the target before drawing, which would wipe the
    // source if both were the same object.
    if (&source == this) return;
    assign(*source.bitmap_);
    innerformat = source.innerformat;
}

// Gives a failed load a defined state: no texts, no format and a blank picture.
void TOptimisedImage::reset() {
    innerformat.clear();
    for (auto& t : texts)
        t.clear();
    if (bitmap_->reset(300, 300, 0xFFFFFF)) ensure24bit(bitmap_.get());
}

bool TOptimisedImage::tryencodings(std::string& data) {
    data.clear();
    try {
        ensure24bit(bitmap_.get());
        std::string error, packed;
        if (!bitmapdata(bitmap_.get(), packed, error) || !zlibpack(packed, error, false)) return false;
        const int64_t b = static_cast<int64_t>(packed.size());
        std::string jpeg;
        int64_t j20 = 0, j = 0;
        // Quality rises from 20 in steps of 10 while the JPEG stays below the packed BMP and
        // within the growth limit. With a BMP of 100000 bytes and JPEGs of 20000, 26000 and 33000,
        // the loop ends at quality 40, since 13000 exceeds the limit, and that last JPEG is used.
        for (int q = 20;;) {
            if (!encodejpeg(bitmap_.get(), jpeg, error, q)) return false;
            j = static_cast<int64_t>(jpeg.size());
            if (q == 20) j20 = j;
            if (!((q == 20 || j - j20 <= jpeggrowth) && q < 90 && j20 < b && j < b)) break;
            q = std::min(q + 10, 90);
        }
        // The last JPEG made is the one compared, and a tie goes to it. With a BMP of 30000 and
        // JPEGs of 20000, 26000 and 31000, the BMP is taken, which keeps the pixels exact.
        if (b >= j) {
            data.swap(jpeg);
            innerformat = "JPG";
        } else {
            data.swap(packed);
            innerformat = "BMP";
        }
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

std::string TOptimisedImage::build() {
    try {
        ensure24bit(bitmap_.get());
        std::string data;
        // Must come before the format name is appended, because it sets innerformat.
        if (!tryencodings(data)) return {};
        std::string out = signature;
        for (const auto& t : texts)
            tio::appendpart(out, t);
        tio::appendpart(out, innerformat);
        const size_t before = out.size();
        tio::appendpart(out, data);
        // A part too long for its length field is left out by appendpart.
        if (out.size() != before + 4 + data.size()) return {};
        return out;
    } catch (...) {
        swallowed();
        return {};
    }
}

bool TOptimisedImage::parse(const std::string& text) {
    // Both flags describe this call only, so results of an earlier load are dropped first.
    decoded_ = false;
    pastcaps_ = false;
    try {
        ensure24bit(bitmap_.get());
        std::array<std::string, 3> read;
        std::string format, data;
        bool ok = readparts(text, read, format, data);
        int64_t w = 0, h = 0;
        // Refused before a packed BMP is inflated to the size it claims.
        if (ok && innersize(format, data, w, h) && !plat::bitmapsizeallowed(w, h)) {
            pastcaps_ = true;
            reset();
            return false;
        }
        plat::bitmap loaded;
        if (ok && format == "BMP") {
            std::string error;
            ok = zlibunpack(data, error, false) && plat::decodebmp(data, loaded);
        } else if (ok) {
            ok = plat::decodejpeg(data, loaded);
        }
        // Every failure up to here ends in reset, so a picture from an earlier load does not
        // survive a failed one.
        if (!ok || !ensure24bit(&loaded) || !bitmap_->assign(loaded) || !ensure24bit(bitmap_.get())) {
            reset();
            return false;
        }
        // The texts are taken over only once the picture is in place, so they belong to the same
        // container as the pixels.
        texts = std::move(read);
        innerformat = format;
        decoded_ = true;
        return true;
    } catch (...) {
        swallowed();
        reset();
        return false;
    }
}

void TOptimisedImage::LoadFromStream(bytestreamport& stream) {
    // Cleared here as well as in parse, because reading the stream can throw before parse is
    // reached.
    decoded_ = false;
    try {
        progress(0, 0, "Loading");
        const std::string text = readrest(stream);
        parse(text);
        progress(2, 100, "Loading");
    } catch (...) {
        swallowed();
        reset();
    }
}

void TOptimisedImage::SaveToStream(bytestreamport& stream) {
    try {
        progress(0, 0, "Saving");
        // A failed build gives an empty string, so nothing reaches the stream. When the stream
        // takes less than the whole text, the closing progress call is skipped.
        const std::string out = build();
        if (!writeall(stream, out)) return;
        progress(2, 100, "Saving");
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
