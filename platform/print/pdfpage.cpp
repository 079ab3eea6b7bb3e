#include "platform/print/pdfpage.h"

#include <zlib.h>

#include <charconv>
#include <vector>

namespace plat::print {

namespace {

// Hundredths of millimetres in points, two decimals, never in the user's locale.
std::string points(int hundredths) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, double(hundredths) * 72.0 / 2540.0,
                                 std::chars_format::fixed, 2);
    return std::string(buffer, r.ptr);
}

// The picture's rows as RGB, deflated; empty on failure.
std::string deflatedrgb(const plat::bitmap& picture) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return {};
    std::string out;
    std::vector<uint8_t> row(size_t(picture.width()) * 3);
    std::vector<uint8_t> chunk(1 << 16);
    bool ok = true;
    for (int y = 0; ok && y < picture.height(); ++y) {
        const uint8_t* p = picture.row(y);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = p[x + 2];
            row[x + 1] = p[x + 1];
            row[x + 2] = p[x];
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == picture.height() ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    }
    deflateEnd(&z);
    return ok ? out : std::string();
}

} // namespace

std::string pdfpage(const plat::bitmap& picture, const pdfplacement& place) {
    try {
        if (picture.empty() || picture.format() != pixelformat::pf24bit) return {};
        const std::string image = deflatedrgb(picture);
        if (image.empty()) return {};
        const std::string content = "q " + points(place.width) + " 0 0 " + points(place.height) + " " +
                                    points(place.left) + " " + points(place.bottom) + " cm /Im0 Do Q\n";
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + points(place.mediawidth) + " " +
                points(place.medialength) + "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
            "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width()) + " /Height " +
                std::to_string(picture.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" +
                " /Length " + std::to_string(image.size()) + " >>\nstream\n",
        };
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i];
            if (i + 1 == objects.size()) out += image + "\nendstream";
            out += "\nendobj\n";
        }
        const size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t at : offsets) {
            std::string number = std::to_string(at);
            out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    } catch (...) {
        return {};
    }
}

} // namespace plat::print
