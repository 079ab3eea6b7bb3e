// The LZW coder and the whole GIF reader and writer against giflib, on a 1024 x 1024 picture
// of 256 colours: smooth bands with some noise, as drawn pictures have.
#include "imaging/codecs/gif.h"
#include "imaging/codecs/lzw.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tolvex;

constexpr int side = 1024;

// One picture in every form the benchmarks need: indices has one byte per pixel, row after row,
// and strip holds the same pixels as 24-bit colours, so both files are made from equal input.
struct picture {
    std::string indices;
    std::vector<GifColorType> colours;
    tbitmapenhanced strip{side, side};
    std::string ourgif, giflibgif;
};

// giflib hands its output here in pieces; UserData is the string given to EGifOpen. Returning less
// than count would be taken as a failed write.
int writememory(GifFileType* file, const GifByteType* bytes, int count) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

struct reader {
    const std::string* data;
    size_t pos = 0;
};

// pos never passes the end, so the subtraction cannot wrap, and at the end n is 0, which giflib
// takes as a failed read.
int readmemory(GifFileType* file, GifByteType* bytes, int count) {
    auto* r = static_cast<reader*>(file->UserData);
    const int n = static_cast<int>(std::min<size_t>(count, r->data->size() - r->pos));
    std::memcpy(bytes, r->data->data() + r->pos, n);
    r->pos += n;
    return n;
}

std::string giflibwrite(const std::string& indices, const std::vector<GifColorType>& colours) {
    std::string out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, writememory, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(file, side, side, 8, 0, map);
    EGifPutImageDesc(file, 0, 0, side, side, false, nullptr);
    EGifPutLine(file, reinterpret_cast<GifPixelType*>(const_cast<char*>(indices.data())), side * side);
    // Closing writes the last bytes of the file, so it must come before out is returned. The
    // colour map is freed separately, as giflib keeps its own copy.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

picture& shared() {
    static picture q;
    // The lambda fills q once, on the first call in the process, and the fixed seed makes the
    // picture the same in every run.
    static const bool made = [] {
        std::mt19937 gen(7);
        q.indices.resize(static_cast<size_t>(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Bands give indices 0 to 190, as the last pixel has 127 + 63; the noise, on about
                // 9 pixels in 97, gives 240 to 255, so the two never share an index.
                int v = ((x / 8) + (y / 16)) % 240;
                if ((x * 7 + y * 3) % 97 < 9) v = 240 + static_cast<int>(gen() % 16);
                q.indices[static_cast<size_t>(y) * side + x] = static_cast<char>(v);
            }
        // Red equals i, so all 256 colours differ and a pixel's colour leads back to a single
        // index.
        for (int i = 0; i < 256; ++i)
            q.colours.push_back(GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                             static_cast<GifByteType>((i * 37) & 255)});
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // char may be signed, so index 240 would turn negative without the cast.
                const GifColorType c = q.colours[static_cast<uint8_t>(q.indices[static_cast<size_t>(y) * side + x])];
                q.strip.setpixel(x, y, plat::rgb(c.Red, c.Green, c.Blue));
            }
        std::string error;
        tbitmapenhanced copy;
        copy.assign(q.strip);
        writegif(&copy, q.ourgif, error);
        q.giflibgif = giflibwrite(q.indices, q.colours);
        return true;
    }();
    (void)made;
    return q;
}

void lzwencode_ours(benchmark::State& state) {
    const picture& p = shared();
    std::string out, error;
    for (auto _ : state) {
        lzwencode(p.indices, out, error);
        benchmark::DoNotOptimize(out.data());
    }
}

void lzwencode_giflib(benchmark::State& state) {
    const picture& p = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(giflibwrite(p.indices, p.colours));
}

void lzwdecode_ours(benchmark::State& state) {
    const picture& p = shared();
    std::string encoded, error, indices;
    lzwencode(p.indices, encoded, error);
    for (auto _ : state) {
        int64_t pos = 0;
        lzwdecode(pos, encoded, false, side, side, indices);
        benchmark::DoNotOptimize(indices.data());
    }
}

// The file still points at r, which ends with this call, so nothing more may be read through it;
// DGifSlurp has loaded the images by then. The caller closes the file.
GifFileType* giflibslurp(const std::string& data) {
    reader r{&data};
    int error = 0;
    GifFileType* file = DGifOpen(&r, readmemory, &error);
    DGifSlurp(file);
    return file;
}

void lzwdecode_giflib(benchmark::State& state) {
    const picture& p = shared();
    for (auto _ : state) {
        GifFileType* file = giflibslurp(p.giflibgif);
        benchmark::DoNotOptimize(file->SavedImages[0].RasterBits);
        int error = 0;
        DGifCloseFile(file, &error);
    }
}

// The picture has 256 colours and no transparent key, so the writer leaves its source as it was:
// one copy serves every round, and the time is the writer's alone.
void writegif_ours(benchmark::State& state) {
    const picture& p = shared();
    tbitmapenhanced copy;
    copy.assign(p.strip);
    std::string out, error;
    for (auto _ : state) {
        writegif(&copy, out, error);
        benchmark::DoNotOptimize(out.data());
    }
    // The last round must give the same bytes as shared() got from a fresh copy.
    if (out != p.ourgif) state.SkipWithError("the source changed under the writer");
    state.counters["bytes"] = double(out.size());
}

// giflib with the colour-to-index mapping a caller holding 24-bit pixels must do first.
void writegif_giflib(benchmark::State& state) {
    const picture& p = shared();
    std::string indices(static_cast<size_t>(side) * side, '\0');
    // One entry per 24-bit colour, -1 until the colour is met. Resetting just the keys listed in
    // used saves refilling 16,777,216 entries every round.
    std::vector<int> map(1 << 24, -1);
    std::vector<int> used;
    for (auto _ : state) {
        for (int key : used)
            map[key] = -1;
        used.clear();
        int next = 0;
        for (int y = 0; y < side; ++y) {
            const uint8_t* row = p.strip.row(y);
            for (int x = 0; x < side; ++x, row += 3) {
                const int key = row[0] | (row[1] << 8) | (row[2] << 16);
                if (map[key] < 0) {
                    map[key] = next++;
                    used.push_back(key);
                }
                indices[static_cast<size_t>(y) * side + x] = static_cast<char>(map[key]);
            }
        }
        benchmark::DoNotOptimize(giflibwrite(indices, p.colours));
    }
}

// The floor of writegif with the encoder's fixed string table (8,009 slots, the slot doubled on
// a collision): one pass that maps each pixel to its palette index, as the giflib pair does, and
// feeds it straight to the coder, codes packed into a buffer sized once. Nothing is checked and
// nothing else is written (not even the sub-blocks' length bytes): no encoder of this format
// can do less with that table. "codebytes" is the code stream's length, to set beside ours.
void writegif_floor(benchmark::State& state) {
    const picture& p = shared();
    std::vector<int> map(1 << 24, -1);
    std::vector<int> used;
    // A slot holds a 20-bit key (12 bits of prefix code, 8 of pixel) above a 12-bit code, and
    // 0xFFFFFFFF when empty. Codes stop at 4094, so no stored value reaches 0xFFFFF000, and
    // comparing with that tells filled slots from empty ones.
    std::vector<uint32_t> table(thashtable::slots);
    // A code has at most 12 bits and stands for at least one pixel, so codes need at most 1.5
    // bytes a pixel; two leave room for the clear codes.
    std::vector<uint8_t> out(static_cast<size_t>(side) * side * 2);
    for (auto _ : state) {
        for (int key : used)
            map[key] = -1;
        used.clear();
        int colours = 0;
        auto indexat = [&](const uint8_t* px) {
            const int key = px[0] | (px[1] << 8) | (px[2] << 16);
            if (map[key] < 0) {
                map[key] = colours++;
                used.push_back(key);
            }
            return static_cast<uint32_t>(map[key]);
        };
        std::fill(table.begin(), table.end(), 0xFFFFFFFFu);
        uint8_t* o = out.data();
        uint64_t acc = 0;
        int bits = 0, width = 9, next = 258;
        // Codes are packed lowest bit first. From empty, put(256) at width 9 writes byte 0 and
        // leaves one bit, a 1; code 5 then makes 1 | 5 << 1 = 11, writes byte 11 and leaves two
        // zero bits.
        auto put = [&](uint32_t code) {
            acc |= static_cast<uint64_t>(code) << bits;
            for (bits += width; bits >= 8; bits -= 8, acc >>= 8)
                *o++ = static_cast<uint8_t>(acc);
        };
        put(256);
        uint32_t prefix = indexat(p.strip.row(0));
        for (int y = 0; y < side; ++y) {
            const uint8_t* px = p.strip.row(y);
            // Pixel 0 is already the first prefix, so the first row starts at 1; strings run on
            // across row ends.
            for (int x = y == 0 ? 1 : 0; x < side; ++x) {
                const uint32_t c = indexat(px + 3 * x);
                const uint32_t key = (prefix << 8) | c;
                int s = static_cast<int>((key ^ (key >> 4)) % thashtable::slots);
                uint32_t v;
                // The search stops at an empty slot or at the same key. Slot 0 doubled stays 0, so
                // it steps to the last slot instead.
                while ((v = table[s]) < 0xFFFFF000u && (v & ~4095u) != key << 12)
                    s = s == 0 ? thashtable::slots - 1 : (2 * s) % thashtable::slots;
                // A hit means the longer string already has a code, so it becomes the prefix and
                // nothing is written.
                if (v < 0xFFFFF000u) {
                    prefix = v & 4095;
                    continue;
                }
                put(prefix);
                // The string stored below gets code next and may be the very next one written, so
                // at next = 512 the width must already be 10 bits.
                if (next >= (1 << width) && width < 12) ++width;
                prefix = c;
                if (next > 4094) {
                    // The clear code goes out at the old width, because a decoder drops to 9 bits
                    // only after reading it. The string just met is not stored, and c starts the
                    // next one.
                    put(256);
                    std::fill(table.begin(), table.end(), 0xFFFFFFFFu);
                    next = 258;
                    width = 9;
                } else {
                    table[s] = (key << 12) + static_cast<uint32_t>(next++);
                }
            }
        }
        put(prefix);
        put(257);
        if (bits > 0) *o++ = static_cast<uint8_t>(acc);
        benchmark::DoNotOptimize(out.data());
        state.counters["codebytes"] = double(o - out.data());
    }
}

void readgif_ours(benchmark::State& state) {
    const picture& p = shared();
    for (auto _ : state) {
        tbitmapenhanced target;
        std::string error;
        readgif(&target, p.ourgif, error);
        benchmark::DoNotOptimize(target.bits());
    }
}

void readgif_giflib(benchmark::State& state) {
    const picture& p = shared();
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    for (auto _ : state) {
        GifFileType* file = giflibslurp(p.giflibgif);
        const SavedImage& image = file->SavedImages[0];
        const GifColorType* colours = file->SColorMap->Colors;
        // giflib leaves palette indices, so the time also covers turning each into three bytes,
        // blue first.
        for (size_t i = 0; i < static_cast<size_t>(side) * side; ++i) {
            const GifColorType c = colours[image.RasterBits[i]];
            rgb[3 * i] = c.Blue;
            rgb[3 * i + 1] = c.Green;
            rgb[3 * i + 2] = c.Red;
        }
        benchmark::DoNotOptimize(rgb.data());
        int error = 0;
        DGifCloseFile(file, &error);
    }
}

BENCHMARK(lzwencode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(lzwencode_giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(lzwdecode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(lzwdecode_giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(writegif_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(writegif_giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(writegif_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(readgif_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(readgif_giflib)->Unit(benchmark::kMillisecond);

} // namespace
