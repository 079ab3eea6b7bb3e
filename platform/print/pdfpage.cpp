/*
 * Builds a complete one-page PDF in memory from a 24-bit bitmap. pdfpage has deflatedrgb compress
 * the pixels, which splits the rows into bands and runs deflaterows on each, on helper threads
 * when the picture is large. The threads read the same bitmap but write to result slots of their
 * own, so they need no lock. The joined stream then goes into the last of five numbered objects,
 * whose byte offsets are noted while writing because the cross-reference table at the end needs
 * them.
 */
#include "platform/print/pdfpage.h"

#include "platform/sys/swallowed.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <thread>
#include <vector>

namespace plat::print {

namespace {

// Hundredths of millimetres in points, two decimals, never in the user's locale.
std::string points(int hundredths) {
    // One inch is 2540 hundredths of a millimetre and 72 points, so 2540 gives "72.00" and 21000
    // gives "595.28". Even the largest int needs about a dozen characters, so the buffer cannot
    // run out and r.ec needs no check.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, double(hundredths) * 72.0 / 2540.0,
                                 std::chars_format::fixed, 2);
    return std::string(buffer, r.ptr);
}

// Rows first to last as RGB, deflated raw (no header); the last part finishes the stream, the
// others end on a byte boundary so that the parts join into one stream. adler receives the
// checksum of the part's bytes.
bool deflaterows(const plat::bitmap& picture, int first, int last, bool final, std::string& out, uLong& adler) {
    z_stream z{};
    // The negative window size asks zlib for raw deflate data. A header and checksum in each part
    // would make joining the parts impossible.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    adler = adler32(0, nullptr, 0);
    std::vector<uint8_t> row(size_t(picture.width()) * 3);
    std::vector<uint8_t> chunk(1 << 16);
    bool ok = true;
    const auto pump = [&](int flush) {
        int r = Z_OK;
        // A full output chunk may mean that more is pending, so deflate is called again until it
        // leaves room. Finishing goes on until Z_STREAM_END. Z_BUF_ERROR is no failure here: it
        // comes when the previous call had filled the chunk exactly and nothing was left.
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) return false;
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        return true;
    };
    for (int y = first; ok && y < last; ++y) {
        const uint8_t* p = picture.row(y);
        // The bitmap stores blue, green, red, while DeviceRGB wants red first. The loop covers
        // width * 3 bytes, so padding at the end of a bitmap row never reaches the stream.
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = p[x + 2];
            row[x + 1] = p[x + 1];
            row[x + 2] = p[x];
        }
        adler = adler32(adler, row.data(), uInt(row.size()));
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        ok = pump(Z_NO_FLUSH);
    }
    // A sync flush ends on a whole byte without marking the last block, so another part may
    // follow. Z_FINISH sets that mark, and a decoder would stop there if an earlier part used it.
    ok = ok && pump(final ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&z);
    return ok;
}

// The picture's rows as one zlib stream, a large picture compressed in parts side by side (the
// parts' raw streams joined, their checksums combined); empty on failure.
std::string deflatedrgb(const plat::bitmap& picture) {
    const int64_t bytes = int64_t(picture.width()) * picture.height() * 3;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // One part for each full 4 MiB, at most one per core and never more than 8. A 1000 x 1000
    // picture has 3,000,000 bytes, which gives 0 and is raised to 1; 5000 x 7000 gives 25, cut to
    // 8 on a machine with eight cores.
    const int parts = std::clamp(int(bytes / (4 << 20)), 1, std::min(cores, 8));
    std::vector<std::string> pieces(static_cast<size_t>(parts));
    std::vector<uLong> adlers(static_cast<size_t>(parts));
    // char and not bool: vector<bool> packs its flags into shared words, and threads setting
    // neighbouring flags would then race.
    std::vector<char> done(static_cast<size_t>(parts), 0);
    const auto work = [&](int i) {
        // Each band starts where the one before it ends, so no row is lost or doubled: 10 rows in
        // 3 parts give 0-3, 3-6 and 6-10. The 64-bit product keeps the multiplication from
        // overflowing.
        const int first = int(int64_t(picture.height()) * i / parts);
        const int last = int(int64_t(picture.height()) * (i + 1) / parts);
        done[size_t(i)] = deflaterows(picture, first, last, i + 1 == parts, pieces[size_t(i)], adlers[size_t(i)]);
    };
    std::vector<std::thread> helpers;
    try {
        // Starts at 1 because part 0 is kept for the calling thread. The number of helpers thus
        // also tells which part comes next if a thread cannot be started.
        for (int i = 1; i < parts; ++i)
            helpers.emplace_back(work, i);
    } catch (...) {
        // No thread to spare: the rest is done here.
        for (int i = int(helpers.size()) + 1; i < parts; ++i)
            work(i);
    }
    work(0);
    for (std::thread& t : helpers)
        t.join();
    // The two-byte zlib header: deflate with a 32 KiB window, and 0x7801 is a multiple of 31 as
    // the format demands.
    std::string out = "\x78\x01";
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < parts; ++i) {
        if (!done[size_t(i)]) return {};
        out += pieces[size_t(i)];
        const int first = int(int64_t(picture.height()) * i / parts);
        const int last = int(int64_t(picture.height()) * (i + 1) / parts);
        // Combining needs the uncompressed length of the part being appended, hence rows times
        // width times 3 and not the size of the piece.
        adler = adler32_combine(adler, adlers[size_t(i)], z_off_t(int64_t(last - first) * picture.width() * 3));
    }
    // The zlib trailer holds the checksum of the uncompressed bytes, highest byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((adler >> shift) & 0xFF);
    return out;
}

} // namespace

std::string pdfpage(const plat::bitmap& picture, const pdfplacement& place) {
    try {
        if (picture.empty() || picture.format() != pixelformat::pf24bit) return {};
        const std::string image = deflatedrgb(picture);
        if (image.empty()) return {};
        // An image is drawn into the unit square. The matrix stretches that square to width by
        // height and moves its corner to left and bottom, measured from the lower left of the
        // sheet.
        const std::string content = "q " + points(place.width) + " 0 0 " + points(place.height) + " " +
                                    points(place.left) + " " + points(place.bottom) + " cm /Im0 Do Q\n";
        // An object's number is its index plus one, and references such as "5 0 R" rely on this
        // order. The image has to stay last, since the loop below appends the compressed bytes to
        // the last object.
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
        // The second line is a comment of bytes above 127, by which tools recognise the file as
        // binary.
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
            // A table entry is exactly 20 bytes, so readers can jump to it by number. The first
            // object follows the 15 bytes of header and is written as 0000000015.
            out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    } catch (...) {
        plat::sys::swallowed();
        return {};
    }
}

} // namespace plat::print
