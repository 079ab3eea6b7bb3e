/*
 * Turns dropped URI lists into system paths, and 24-bit bitmaps into PNG and BMP files and back.
 * parseurilist() splits the list, has fileuritopath() check and unescape each entry, and maps the
 * result with tosystempath(). The decoders check the header and size before they allocate pixels,
 * build a separate bitmap and hand it over only once it is complete. Failure shows as an empty
 * string or false.
 */
#include "platform/win/formats.h"

#include "platform/sys/paths.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace plat::win::detail {

namespace {

int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Little-endian, whatever the machine's byte order. The caller must make sure that four bytes
// exist at the offset.
uint32_t get32(const std::string& d, size_t at) {
    return static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8) |
           (static_cast<uint8_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24);
}
uint16_t get16(const std::string& d, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}
void put32(std::string& d, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        d += static_cast<char>((v >> (8 * k)) & 255);
}
void put16(std::string& d, uint16_t v) {
    d += static_cast<char>(v & 255);
    d += static_cast<char>(v >> 8);
}

} // namespace

std::string fileuritopath(const std::string& uri) {
    constexpr const char* scheme = "file:";
    if (uri.size() < 6 || strncasecmp(uri.c_str(), scheme, 5) != 0) return {};
    std::string rest = uri.substr(5);
    if (rest.rfind("//", 0) == 0) {
        // file://host/path: only our own machine's files are usable.
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return {};
        const std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) {
            // Zeroed and filled to one byte less than its size, so the name stays terminated even
            // when it is cut short.
            char self[256] = {};
            if (gethostname(self, sizeof self - 1) != 0 || strcasecmp(host.c_str(), self) != 0) return {};
        }
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        // A query or fragment is not part of the path. An escaped %3F or %23 is decoded below and
        // kept.
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end gives hi = -1, then lo = -1, and
        // the whole URI is refused. "%41" gives 4 * 16 + 1 = 65, 'A'.
        const int hi = i + 2 < rest.size() ? hexdigit(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? hexdigit(rest[i + 2]) : -1;
        if (lo < 0) return {};
        const char c = static_cast<char>(hi * 16 + lo);
        // A zero byte would end the path early in calls that take C strings.
        if (c == '\0') return {};
        path += c;
        i += 2;
    }
    return path;
}

// Entries that cannot be used are skipped without failing the list, and they do not count toward
// the limit of 10000 files.
std::vector<std::string> parseurilist(const std::string& data) {
    std::vector<std::string> files;
    constexpr size_t maxfiles = 10000;
    size_t start = 0;
    while (start < data.size() && files.size() < maxfiles) {
        size_t end = data.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string path = fileuritopath(line);
        if (path.empty()) continue;
        std::string own = tosystempath(path);
        if (!own.empty()) files.push_back(std::move(own)); // a file on none of our drives is left out
    }
    return files;
}

std::string tosystempath(const std::string& native) {
    return sys::systempath(native);
}

std::string encodepng(const bitmap& picture) {
    if (picture.empty() || picture.format() != pixelformat::pf24bit) return {};
    // Bitmap rows hold blue, green, red. They are copied here in the order PNG_FORMAT_RGB expects,
    // without row padding, which is why the stride passed below is 0.
    std::vector<uint8_t> rgb(static_cast<size_t>(picture.width()) * picture.height() * 3);
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* s = picture.row(y);
        uint8_t* d = rgb.data() + static_cast<size_t>(y) * picture.width() * 3;
        for (int x = 0; x < picture.width(); ++x, s += 3, d += 3)
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes the file.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) || size == 0) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

bool decodepng(const std::string& data, bitmap& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    // The clamp to 2^30 comes before the cast, so a width above INT_MAX cannot turn negative and
    // slip past the size check.
    if (!bitmapsizeallowed(static_cast<int>(std::min<png_uint_32>(image.width, 1u << 30)),
                           static_cast<int>(std::min<png_uint_32>(image.height, 1u << 30)))) {
        png_image_free(&image);
        return false;
    }
    // Transparent parts come out on white, as a picture pasted onto a page would look.
    image.format = PNG_FORMAT_BGR;
    png_color white{255, 255, 255};
    bitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
    // libpng writes straight into the bitmap, so its size must be exactly what the header
    // promised.
    if (out.width() != static_cast<int>(image.width) || out.height() != static_cast<int>(image.height)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, &white, out.bits(), out.stride(), nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture = std::move(out);
    return true;
}

std::string encodebmp(const bitmap& picture) {
    if (picture.empty() || picture.format() != pixelformat::pf24bit) return {};
    // BMP rows are padded to four bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t rowbytes = (static_cast<uint32_t>(picture.width()) * 3 + 3) & ~3u;
    const uint32_t imagesize = rowbytes * static_cast<uint32_t>(picture.height());
    std::string d;
    d.reserve(54 + imagesize);
    d += "BM";
    // The 14-byte file header and the 40-byte info header put the first pixel at offset 54.
    put32(d, 54 + imagesize);
    put32(d, 0);
    put32(d, 54);
    put32(d, 40);
    put32(d, static_cast<uint32_t>(picture.width()));
    put32(d, static_cast<uint32_t>(picture.height()));
    put16(d, 1);
    put16(d, 24);
    put32(d, 0);
    put32(d, imagesize);
    put32(d, 3780); // 96 dots per inch
    put32(d, 3780);
    put32(d, 0);
    put32(d, 0);
    // A positive height in the header means the bottom row comes first.
    for (int y = picture.height() - 1; y >= 0; --y) {
        d.append(reinterpret_cast<const char*>(picture.row(y)), static_cast<size_t>(picture.width()) * 3);
        d.append(rowbytes - static_cast<uint32_t>(picture.width()) * 3, '\0');
    }
    return d;
}

bool decodebmp(const std::string& data, bitmap& picture) {
    // Uncompressed 24- and 32-bit pictures with an info header of 40 bytes or more.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offset = get32(data, 10), headersize = get32(data, 14);
    // The subtraction cannot wrap, because at least 54 bytes are known to be there.
    if (headersize < 40 || headersize > data.size() - 14) return false;
    const int32_t w = static_cast<int32_t>(get32(data, 18)), h = static_cast<int32_t>(get32(data, 22));
    const uint16_t bits = get16(data, 28);
    const uint32_t compression = get32(data, 30);
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32))) return false;
    // INT32_MIN has no positive counterpart, so it must go before h is negated.
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    const bool topdown = h < 0;
    const int height = topdown ? -h : h;
    if (!bitmapsizeallowed(w, height)) return false;
    const uint64_t rowbytes = (static_cast<uint64_t>(w) * (bits / 8) + 3) & ~3ull;
    // The offset is tested first so that the subtraction cannot wrap, and the product is formed in
    // 64 bits.
    if (offset > data.size() || rowbytes * height > data.size() - offset) return false;
    bitmap out(w, height);
    if (out.width() != w || out.height() != height) return false;
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file of height 10, picture row 0 comes from stored row 9. The fourth byte
        // of 32-bit pixels is skipped.
        const auto* s = reinterpret_cast<const uint8_t*>(data.data()) + offset +
                        rowbytes * static_cast<uint64_t>(topdown ? y : height - 1 - y);
        uint8_t* d = out.row(y);
        for (int x = 0; x < w; ++x, s += bits / 8, d += 3)
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
    picture = std::move(out);
    return true;
}

} // namespace plat::win::detail
