#include "platform/gfx/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace plat {
namespace {

// libjpeg reports errors by calling error_exit, which must not return. Ours jumps back to the
// setjmp in the C-style step function that called into libjpeg. Those step functions hold no
// C++ objects with destructors, and every C++ object lives in the callers above them, so the
// jump never crosses a C++ frame that needs unwinding.
struct jpegerror {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onerror(j_common_ptr c) {
    std::longjmp(reinterpret_cast<jpegerror*>(c->err)->jump, 1);
}
void onmessage(j_common_ptr, int) {} // warnings are counted by libjpeg and otherwise ignored

jpeg_error_mgr* errors(jpegerror* e) {
    jpeg_std_error(&e->mgr);
    e->mgr.error_exit = onerror;
    e->mgr.emit_message = onmessage;
    return &e->mgr;
}

// A file with an absurd number of progressive scans would take ages to decode.
constexpr long maxscans = 1000;
void onprogress(j_common_ptr c) {
    if (c->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(c);
        if (d->input_scan_number > maxscans) {
            onerror(c);
        }
    }
}

struct decoder {
    jpeg_decompress_struct info;
    jpegerror err;
    jpeg_progress_mgr progress;
    bool created;
};

// Step 1: reads the header. The decoder must be destroyed afterwards whatever the answer.
bool readheader(decoder* d, const unsigned char* data, unsigned long size) {
    d->info.err = errors(&d->err);
    if (setjmp(d->err.jump)) return false;
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->progress.progress_monitor = onprogress;
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, data, size);
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) return false;
    return true;
}

// Step 2: decodes every row. rows holds one pointer for each picture row; four-channel
// pictures go through scratch (4 bytes a pixel) and are turned into blue, green, red here.
bool readpixels(decoder* d, unsigned char** rows, unsigned char* scratch) {
    if (setjmp(d->err.jump)) return false;
    const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
    d->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&d->info);
    // Adobe writes CMYK inverted, as most CMYK JPEG files are.
    const bool inverted = d->info.saw_Adobe_marker;
    while (d->info.output_scanline < d->info.output_height) {
        unsigned char* target = rows[d->info.output_scanline];
        unsigned char* line = cmyk ? scratch : target;
        if (jpeg_read_scanlines(&d->info, &line, 1) != 1) break;
        if (!cmyk) continue;
        for (JDIMENSION x = 0; x < d->info.output_width; ++x) {
            unsigned c = line[x * 4], m = line[x * 4 + 1], y = line[x * 4 + 2], k = line[x * 4 + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            target[x * 3] = static_cast<unsigned char>((y * k + 127) / 255);
            target[x * 3 + 1] = static_cast<unsigned char>((m * k + 127) / 255);
            target[x * 3 + 2] = static_cast<unsigned char>((c * k + 127) / 255);
        }
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

void destroy(decoder* d) {
    if (d->created) jpeg_destroy_decompress(&d->info);
}

struct encoder {
    jpeg_compress_struct info;
    jpegerror err;
    unsigned char* buffer; // from libjpeg's malloc, freed by the caller
    unsigned long size;
    bool created;
};

bool writejpeg(encoder* e, unsigned char** rows, int width, int height, int components, int quality) {
    e->info.err = errors(&e->err);
    if (setjmp(e->err.jump)) return false;
    jpeg_create_compress(&e->info);
    e->created = true;
    jpeg_mem_dest(&e->info, &e->buffer, &e->size);
    e->info.image_width = static_cast<JDIMENSION>(width);
    e->info.image_height = static_cast<JDIMENSION>(height);
    e->info.input_components = components;
    e->info.in_color_space = components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&e->info);
    jpeg_set_quality(&e->info, quality, TRUE);
    jpeg_start_compress(&e->info, TRUE);
    while (e->info.next_scanline < e->info.image_height)
        jpeg_write_scanlines(&e->info, &rows[e->info.next_scanline], 1);
    jpeg_finish_compress(&e->info);
    return true;
}

void destroy(encoder* e) {
    if (e->created) jpeg_destroy_compress(&e->info);
    std::free(e->buffer);
}

const unsigned char* bytesof(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

bool jpegdimensions(const std::string& data, int& width, int& height) {
    decoder d{};
    const bool ok = readheader(&d, bytesof(data), static_cast<unsigned long>(data.size()));
    if (ok) {
        width = static_cast<int>(std::min<JDIMENSION>(d.info.image_width, INT32_MAX));
        height = static_cast<int>(std::min<JDIMENSION>(d.info.image_height, INT32_MAX));
    }
    destroy(&d);
    return ok;
}

bool decodejpeg(const std::string& data, bitmap& out) {
    decoder d{};
    bool ok = false;
    try {
        if (readheader(&d, bytesof(data), static_cast<unsigned long>(data.size()))) {
            const JDIMENSION w = d.info.image_width, h = d.info.image_height;
            if (w > 0 && h > 0 && w <= maxbitmapside && h <= maxbitmapside &&
                bitmapsizeallowed(static_cast<int>(w), static_cast<int>(h))) {
                bitmap b(static_cast<int>(w), static_cast<int>(h));
                if (b.width() == static_cast<int>(w) && b.height() == static_cast<int>(h)) {
                    std::vector<unsigned char*> rows(h);
                    for (JDIMENSION y = 0; y < h; ++y)
                        rows[y] = b.row(static_cast<int>(y));
                    std::vector<unsigned char> scratch(static_cast<size_t>(w) * 4);
                    if (readpixels(&d, rows.data(), scratch.data())) {
                        out = std::move(b);
                        ok = true;
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    destroy(&d);
    return ok;
}

bool encodejpeg(const bitmap& b, int quality, std::string& out) {
    out.clear();
    if (b.empty()) return false;
    encoder e{};
    bool ok = false;
    try {
        std::vector<unsigned char*> rows(static_cast<size_t>(b.height()));
        // libjpeg only reads the rows; its interface is not const-correct.
        for (int y = 0; y < b.height(); ++y)
            rows[static_cast<size_t>(y)] = const_cast<unsigned char*>(b.row(y));
        if (writejpeg(&e, rows.data(), b.width(), b.height(), b.bytesperpixel(), std::clamp(quality, 1, 100))) {
            out.assign(reinterpret_cast<const char*>(e.buffer), e.size);
            ok = true;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        ok = false;
    }
    destroy(&e);
    return ok;
}

} // namespace plat
