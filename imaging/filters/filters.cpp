/*
 * Keeps a catalogue of named picture filters and runs comma-separated lists of them over a 24-bit
 * bitmap. The constructor fills the catalogue and then builds an index sorted by caption for
 * listings. The public apply functions all lead to applylist, which first turns the names into
 * catalogue indexes and then runs them in turn: image operations work on the whole bitmap, while
 * pixel and kernel filters go through tengine, which decides for each pixel whether and how it
 * changes. The transparent colour, the active channels and the reference picture carry over from
 * one filter to the next, so the order of names matters.
 */
#include "imaging/filters/filters.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "imaging/geometry/transforms.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tolvex {

namespace {

constexpr int maxfilters = 199;
// Only recognised names count towards this limit; whatever follows the hundredth in a list is
// ignored.
constexpr int maxtaken = 100;

// Only a space starts a new word and only a to z are raised, so "transparency - top/left" becomes
// "Transparency - Top/left".
std::string titlecase(std::string s) {
    bool start = true;
    for (char& c : s) {
        if (c == ' ') {
            start = true;
            continue;
        }
        if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        start = false;
    }
    return s;
}

// Digits up to the first other character, a "-" before them negative; limited to +-9,999.
int kernelnumber(const std::string& s, size_t from) {
    bool negative = false;
    if (from < s.size() && s[from] == '-') {
        negative = true;
        ++from;
    }
    // The limit is applied at each digit, so the largest intermediate value is 9999 * 10 + 9 and a
    // long run of digits can't overflow.
    int value = 0;
    for (; from < s.size() && s[from] >= '0' && s[from] <= '9'; ++from)
        value = std::min(value * 10 + (s[from] - '0'), 9999);
    return negative ? -value : value;
}

// Whole-image operations.
bool settransparent(timagecall& c, color value) {
    *c.transparent = value;
    return true;
}
bool optopleft(timagecall& c) {
    return settransparent(c, c.bitmap->pixel(0, 0));
}
bool opcorners(timagecall& c) {
    return settransparent(c, cornercolor(c.bitmap));
}
// The colour to use is the b value given at registration.
bool opcolour(timagecall& c) {
    return settransparent(c, c.b);
}
bool opnotrans(timagecall& c) {
    return settransparent(c, clnone);
}
// Leaves the picture alone: applylist sees the channel flag of the entry and takes the channel
// choice from its b value.
bool opchannel(timagecall&) {
    return true;
}
// The mask gets the same angle as the bitmap. Its error text is dropped, but its failure still
// fails the step; flip, mirror and zoom follow the same pattern.
bool oprotate(timagecall& c) {
    std::string ignored;
    return rotatebitmap(c.bitmap, c.b, *c.error) && (!c.mask || rotatebitmap(c.mask, c.b, ignored));
}
bool opflip(timagecall& c) {
    std::string ignored;
    return flipbitmap(c.bitmap, *c.error) && (!c.mask || flipbitmap(c.mask, ignored));
}
bool opmirror(timagecall& c) {
    std::string ignored;
    return mirrorbitmap(c.bitmap, *c.error) && (!c.mask || mirrorbitmap(c.mask, ignored));
}
// The mask is cut to the rectangle kept from the bitmap, not trimmed by its own content, so both
// stay aligned pixel for pixel.
bool optrim(timagecall& c) {
    tpixelrect kept;
    if (!autocropall(c.bitmap, c.b, *c.error, kept)) return false;
    return !c.mask || cropbitmap(c.mask, kept);
}
// b is the horizontal percentage and a the vertical one, as the zoomhorz and zoomvert
// registrations show.
bool opzoom(timagecall& c) {
    std::string ignored;
    return scalebitmap(c.bitmap, c.b, c.a, *c.error) && (!c.mask || scalebitmap(c.mask, c.b, c.a, ignored));
}

struct tkernelentry {
    const char* name;
    const char* caption;
    const char* kernel;
};

// Shared because each of these two kernels is registered twice, under its own name and again among
// the misc entries.
const char* const stark = "d1|0 5 0|-5 3 5|0 -5 0";
const char* const wonder = "d1|0 5 0|0 1 0|0 -5 0";

// Entries with the same name must stay next to each other, because nameentry numbers repeats only
// against the name just before. When the weights add up to the divisor, flat areas keep their
// brightness: the last blur has 24 * 2 + 1 = 49 over d49. The edges weights add up to 0, so flat
// areas turn black, and dilate has 6 over d5, which turns a flat 100 into 120.
const tkernelentry kernels[] = {
    {"dilate", "", "d5|0 1 0|1 2 1|0 1 0"},
    {"dilate2", "dilate 2", "d3|0 1 0|1 2 1|0 1 0"},
    {"enhance", "", "d6|0 -1 0|-1 10 -1|0 -1 0"},
    {"enhance", "", "d8|0 0 -1 0 0|0 0 -1 0 0|-1 -1 16 -1 -1|0 0 -1 0 0|0 0 -1 0 0"},
    {"soften", "", "d38|1 1 1|1 30 1|1 1 1"},
    {"soften", "", "d18|1 1 1|1 10 1|1 1 1"},
    {"blur", "", "d9|1 1 1|1 1 1|1 1 1"},
    {"blur", "", "d25|1 1 1 1 1|1 1 1 1 1|1 1 1 1 1|1 1 1 1 1|1 1 1 1 1"},
    {"blur", "", "d49|2 2 2 2 2|2 2 2 2 2|2 2 1 2 2|2 2 2 2 2|2 2 2 2 2"},
    {"edges", "", "d1|0 255 0|255 0 -255|0 -255 0"},
    {"edges", "", "d1|0 0 255 0 0|0 0 255 0 0|255 255 0 -255 -255|0 0 -255 0 0|0 0 -255 0 0"},
    {"edges", "", "d1|0 -255 0|-255 0 255|0 255 0"},
    {"edges", "", "d1|0 0 -255 0 0|0 0 -255 0 0|-255 -255 0 255 255|0 0 255 0 0|0 0 255 0 0"},
    {"horzedges", "horizontal edges", "d1|0 255 0|0 0 0|0 -255 0"},
    {"horzedges", "horizontal edges", "d1|0 0 255 0 0|0 0 255 0 0|0 0 0 0 0|0 0 -255 0 0|0 0 -255 0 0"},
    {"vertedges", "vertical edges", "d1|0 0 0|255 0 -255|0 0 0"},
    {"vertedges", "vertical edges", "d1|0 0 0 0 0|0 0 0 0 0|255 255 0 -255 -255|0 0 0 0 0|0 0 0 0 0"},
    {"grow", "", "d1|255 255 255|255 255 255|255 255 255"},
    {"grow", "",
     "d1|255 255 255 255 255|255 255 255 255 255|255 255 255 255 255|255 255 255 255 255|255 255 255 255 255"},
    {"spreadhorz", "grow horizontally", "d1|0 0 0|255 255 255|0 0 0"},
    {"spreadhorz", "grow horizontally", "d1|0 0 0 0 0|0 0 0 0 0|255 255 255 255 255|0 0 0 0 0|0 0 0 0 0"},
    {"spreadvert", "grow vertically", "d1|0 255 0|0 255 0|0 255 0"},
    {"spreadvert", "grow vertically", "d1|0 0 255 0 0|0 0 255 0 0|0 0 255 0 0|0 0 255 0 0|0 0 255 0 0"},
    {"stark", "", stark},
    {"wonder", "", wonder},
    {"misc", "", "d26|5 2 1|5 5 1|5 2 1"},
    {"misc", "", "d1|0 0 0|0 -1 4|0 0 0"},
    {"misc", "", "d1|0 0 0|0 -1 2|0 0 0"},
    {"misc", "", "d1|0 0 0|1 0 -1|0 0 0"},
    {"misc", "", "d1|0 0 0|5 0 -5|0 0 0"},
    {"misc", "", "d2|0 0 0|5 0 -5|0 0 0"},
    {"misc", "", wonder},
    {"misc", "", "d2|0 5 0|0 1 0|0 -5 0"},
    {"misc", "", stark},
    {"misc", "", "d2|0 5 0|-5 3 5|0 -5 0"},
    {"misc", "", "d7|99 9 -99|-9 9 9|-99 9 99"},
    {"misc", "", "d99|99 9 99|9 99 9|99 9 99"},
};

// One taken filter's work on the target, with what the engine knows for this call.
struct tengine {
    plat::bitmap* target = nullptr;
    plat::bitmap* mask = nullptr; // usable 8-bit mask, or nil
    plat::bitmap* reference = nullptr;
    bool usereference = false;
    // A pixel is changed only where the mask byte equals this value exactly; there is no partial
    // effect for values in between.
    int maskvalue = 255;
    int power = 100;
    const uint8_t* blend = nullptr;     // 256 x 256, new x 256 + old
    bool write[3] = {true, true, true}; // blue, green, red
    bool transparentactive = false;
    // store replaces a result equal to the transparent colour by its twin, so that a filtered
    // pixel doesn't turn transparent by chance. The key pair below works the same way.
    pixeltriple transparent, transparenttwin;
    bool keyactive = false;
    pixeltriple key, keytwin;
    tfilterpixel at;

    // Reads the mask and the reference at the target's own coordinates, so both must be at least
    // as large as the target; applylist sees to that before each run.
    bool selected(int x, int y, const uint8_t* p) const {
        if (mask && mask->row(y)[x] != maskvalue) return false;
        if (transparentactive && readtriple(p) == transparent) return false;
        // The reference serves as a stencil: where it is pure black the target pixel stays as it
        // is, and any other colour lets the filter through.
        if (usereference) {
            const uint8_t* q = reference->row(y) + 3 * x;
            if (q[0] == 0 && q[1] == 0 && q[2] == 0) return false;
        }
        return true;
    }

    // The values must lie in 0..255, since they index the blend table and are then cut to a byte.
    // Blending comes before the twin checks because the blended colour is the one that could
    // collide with the transparent or key colour. Channels switched off keep their old byte.
    void store(uint8_t* p, int r, int g, int b) const {
        if (power < 100) {
            b = blend[b * 256 + p[0]];
            g = blend[g * 256 + p[1]];
            r = blend[r * 256 + p[2]];
        }
        pixeltriple t{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
        if (transparentactive && t == transparent) t = transparenttwin;
        if (keyactive && t == key) t = keytwin;
        if (write[0]) p[0] = t.b;
        if (write[1]) p[1] = t.g;
        if (write[2]) p[2] = t.r;
    }

    // Works in place without a copy, as each operation is handed the values of the one pixel it
    // changes.
    void pixels(tpixeloperation operation) {
        for (int y = 0; y < target->height(); ++y) {
            uint8_t* p = target->row(y);
            at.y = y;
            for (int x = 0; x < target->width(); ++x, p += 3) {
                if (!selected(x, y, p)) continue;
                at.x = x;
                int r = p[2], g = p[1], b = p[0];
                operation(at, r, g, b);
                store(p, r, g, b);
            }
        }
    }

    // Reads from a copy of the target, because a pixel's neighbours must still have their old
    // values when the pixels before them have already been written.
    bool convolve(const tkernel& k) {
        const int w = target->width(), h = target->height(), radius = k.radius, size = k.size;
        plat::bitmap before;
        if (!before.assign(*target) || before.width() != w) return false;
        // Products of each kernel value with every channel value.
        std::vector<int32_t> products(static_cast<size_t>(size * size) * 256);
        // One block of 256 products per kernel cell turns the inner loop into lookups. The sums
        // fit in 32 bits: 25 cells * 9999 * 255 is about 64 million.
        for (int i = 0; i < size * size; ++i)
            for (int v = 0; v < 256; ++v)
                products[static_cast<size_t>(i) * 256 + v] = k.values[i] * v;
        // Byte offsets of the source columns, with positions beyond the edge repeating the edge
        // pixel. For w = 4 and radius 1 they are 0, 0, 3, 6, 9, 9. The rows are clamped in the
        // same way below.
        std::vector<int> columns(static_cast<size_t>(w + 2 * radius));
        for (int x = -radius; x < w + radius; ++x)
            columns[static_cast<size_t>(x + radius)] = 3 * std::clamp(x, 0, w - 1);
        std::vector<const uint8_t*> rows(static_cast<size_t>(size));
        for (int y = 0; y < h; ++y) {
            for (int j = 0; j < size; ++j)
                rows[static_cast<size_t>(j)] = before.row(std::clamp(y - radius + j, 0, h - 1));
            uint8_t* p = target->row(y);
            for (int x = 0; x < w; ++x, p += 3) {
                if (!selected(x, y, p)) continue;
                int32_t sum[3] = {0, 0, 0};
                const int32_t* product = products.data();
                for (int j = 0; j < size; ++j) {
                    const uint8_t* row = rows[static_cast<size_t>(j)];
                    for (int i = 0; i < size; ++i, product += 256) {
                        // The table starts radius columns left of the picture, so x + i stands for
                        // source column x - radius + i.
                        const uint8_t* q = row + columns[static_cast<size_t>(x + i)];
                        sum[0] += product[q[0]];
                        sum[1] += product[q[1]];
                        sum[2] += product[q[2]];
                    }
                }
                // The bias is added after the division, and the clamp keeps the result within the
                // range store needs. With d5, bias 0 and a sum of 600 the result is 120; a
                // negative sum without bias gives 0.
                auto result = [&](int s) { return std::clamp(s / k.divisor + k.bias, 0, 255); };
                store(p, result(sum[2]), result(sum[1]), result(sum[0]));
            }
        }
        return true;
    }
};

// Fills the table that store reads, at new * 256 + old. At power 25, new 200 over old 100 gives
// (5000 + 7500) / 100 = 125. The returned pointer belongs to the caller's vector, which must
// outlive its use.
const uint8_t* powertable(int power, std::vector<uint8_t>& table) {
    table.resize(65536);
    for (int n = 0; n < 256; ++n)
        for (int o = 0; o < 256; ++o)
            table[static_cast<size_t>(n * 256 + o)] = static_cast<uint8_t>((n * power + (100 - power) * o) / 100);
    return table.data();
}

// The caller's 8-bit mask as a 24-bit picture cut to the bitmap's size, and back.
bool masktopicture(const plat::bitmap& mask, int width, int height, plat::bitmap& picture) {
    if (!picture.setsize(width, height) || picture.width() != width) return false;
    // The mask byte goes into all three channels, so the geometry routines can treat the mask like
    // a picture and picturetomask can read any one channel back.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(picture.row(y) + 3 * x, mask.row(y)[x], 3);
    return true;
}

// The mask takes on the picture's size, so a mask that was larger than the bitmap ends up the same
// size as it after the first geometry step.
bool picturetomask(const plat::bitmap& picture, plat::bitmap& mask) {
    if (!mask.setformat(plat::pixelformat::pf8bit) || !mask.setsize(picture.width(), picture.height())) return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            mask.row(y)[x] = picture.row(y)[3 * x];
    return true;
}

// A larger mask is accepted and its top left part used. One that is too small or not 8-bit is
// ignored rather than reported as an error.
bool usablemask(const plat::bitmap* mask, const plat::bitmap* bitmap) {
    return mask && mask->format() == plat::pixelformat::pf8bit && mask->width() >= bitmap->width() &&
           mask->height() >= bitmap->height();
}

// An operation that moves or resizes pixels must be listed here, or applylist won't carry the mask
// along with it.
bool changesgeometry(const tfilter& f) {
    return f.image == oprotate || f.image == opflip || f.image == opmirror || f.image == optrim || f.image == opzoom;
}

// Resolves the whole list before touching the bitmap, then runs the filters with shared state. A
// step that fails ends the run, and the changes made by earlier steps stay in the bitmap.
bool applylist(plat::bitmap* bitmap, plat::bitmap* mask, bool transformmask, const std::string& list, bool blueon,
               bool greenon, bool redon, int power, color key, int maskvalue, color& transparent, std::string& error) {
    error = "Unexpected error";
    transparent = clnone;
    if (!bitmap) return false;
    if (list.empty()) return true;
    error = "Out of memory";
    try {
        tfilters* service = getfilters();
        if (!service) return false;
        tengine engine;
        engine.keyactive = colortwinpixels(key, engine.key, engine.keytwin);
        // The lower limit is 1, so a power of 0 still lets one percent of the effect through.
        engine.power = std::clamp(power, 1, 100);
        std::vector<uint8_t> blend;
        if (engine.power < 100) engine.blend = powertable(engine.power, blend);

        std::vector<int> taken;
        size_t start = 0;
        // A last item without a comma ends at list.size(), which puts start one past the size and
        // ends the loop. "blur,,flip" yields "blur", an empty item and "flip"; the empty one
        // matches nothing, since nameentry refuses empty names and captions.
        while (start <= list.size() && static_cast<int>(taken.size()) < maxtaken) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            int index = -1;
            if (service->findfilter(list.substr(start, comma - start), index) &&
                service->filter(index).pixel != pixelnone)
                taken.push_back(index);
            start = comma + 1;
        }
        // A list with no known filter succeeds and leaves even the bitmap's pixel format
        // unchanged.
        if (taken.empty()) return true;
        if (!ensure24bit(bitmap)) return false;

        bool channels[3] = {true, true, true};
        // off filters the bitmap, build filters the reference copy instead, and use filters the
        // bitmap wherever the reference isn't black. In "buildref,edges,useref,blur" the edges are
        // drawn into the copy, and the blur then changes the bitmap only along those edges.
        enum { off, build, use } mode = off;
        std::unique_ptr<plat::bitmap> reference;
        plat::bitmap maskpicture; // the mask in 24 bits while geometry changes move it
        bool maskmoved = false;
        engine.at.light = service->lightcolour();
        engine.at.dark = service->darkcolour();
        color current = clnone;

        for (int index : taken) {
            const tfilter& f = service->filter(index);
            if (f.kind == tfilterkind::image) {
                timagecall call;
                // Image operations act on the bitmap even while a reference is being built.
                call.bitmap = bitmap;
                call.b = f.b;
                call.a = f.a;
                call.error = &error;
                call.transparent = &current;
                if (transformmask && changesgeometry(f) && usablemask(mask, bitmap)) {
                    // The conversion happens only before the first geometry step. After that
                    // maskpicture goes through each further step itself and is written back to the
                    // mask, so later pixel and kernel filters select by the moved mask.
                    if (!maskmoved && !masktopicture(*mask, bitmap->width(), bitmap->height(), maskpicture))
                        return false;
                    maskmoved = true;
                    call.mask = &maskpicture;
                }
                if (!f.image(call)) return false;
                if (maskmoved && !picturetomask(maskpicture, *mask)) return false;
                // b picks red for 1, green for 2 and blue for 3, and anything else turns all three
                // on. The choice holds until the next channel filter: "redonly" has b = 1 and
                // leaves only channels[2] on, the red slot in blue, green, red order.
                if (f.channel) {
                    channels[0] = f.b == 3 || (f.b < 1 || f.b > 3);
                    channels[1] = f.b == 2 || (f.b < 1 || f.b > 3);
                    channels[2] = f.b == 1 || (f.b < 1 || f.b > 3);
                }
                // Worked out again after each image step, because the step may have set a new
                // transparent colour through call.transparent.
                engine.transparentactive = colortwinpixels(current, engine.transparent, engine.transparenttwin);
                continue;
            }
            if (f.kind == tfilterkind::reference) {
                if (f.reference == treferencestep::build) {
                    reference = std::make_unique<plat::bitmap>();
                    if (!copybitmap24(reference.get(), bitmap)) return false;
                    mode = build;
                } else if (f.reference == treferencestep::use) {
                    // Asking for a reference that was never built falls back to plain filtering.
                    // Ending one only changes the mode, so a later useref can pick the same
                    // picture up again.
                    mode = reference ? use : off;
                } else {
                    mode = off;
                }
                continue;
            }
            // Zooming, trimming or turning may have changed the bitmap's size since the copy was
            // made, and selected reads the reference at the bitmap's coordinates, so the copy is
            // stretched to match first.
            if (reference && (reference->width() != bitmap->width() || reference->height() != bitmap->height())) {
                auto resized = std::make_unique<plat::bitmap>(bitmap->width(), bitmap->height());
                if (resized->width() != bitmap->width() ||
                    !stretchcopy({0, 0, bitmap->width(), bitmap->height()}, reference.get(), clnone, resized.get()))
                    return false;
                reference = std::move(resized);
            }
            engine.target = mode == build ? reference.get() : bitmap;
            engine.reference = reference.get();
            engine.usereference = mode == use;
            engine.mask = usablemask(mask, engine.target) ? mask : nullptr;
            engine.maskvalue = maskvalue;
            // A channel is written only if both the list's latest channel filter and the caller
            // allow it.
            engine.write[0] = channels[0] && blueon;
            engine.write[1] = channels[1] && greenon;
            engine.write[2] = channels[2] && redon;
            if (f.kind == tfilterkind::pixel)
                engine.pixels(f.pixel);
            else if (!engine.convolve(f.kernel))
                return false;
        }
        transparent = current;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

tfilters::tfilters() {
    filters_.reserve(slots);
    registerbuiltins();
    // Must come after the registration, as it gives a position only to entries that already exist.
    buildorder();
}

// Adds an entry, or returns null when the catalogue is full or a text is empty. Repeats in a row
// are numbered from 2, so three blurs become blur, blur2 and blur3, with the captions "Blur",
// "Blur 2" and "Blur 3". Use the returned pointer at once, since adding another entry may move the
// vector's contents.
tfilter* tfilters::nameentry(const std::string& name, const std::string& caption) {
    if (count() >= maxfilters || name.empty() || caption.empty()) return nullptr;
    std::string n = lowercase(name);
    if (n == lastname_) {
        ++repeats_;
    } else {
        lastname_ = n;
        repeats_ = 0;
    }
    std::string c = titlecase(caption);
    if (repeats_ > 0) {
        n += std::to_string(repeats_ + 1);
        c += " " + std::to_string(repeats_ + 1);
    }
    filters_.emplace_back();
    tfilter* f = &filters_.back();
    f->name = n;
    f->caption = c;
    return f;
}

void tfilters::addpixelfilter(const std::string& name, const std::string& caption, tpixeloperation operation) {
    if (tfilter* f = nameentry(name, caption)) {
        f->kind = tfilterkind::pixel;
        // A missing operation still takes up an entry, but it is hidden from listings and
        // applylist skips it.
        f->pixel = operation ? operation : pixelnone;
        f->hidden = f->pixel == pixelnone;
    }
}

void tfilters::addimagefilter(const std::string& name, const std::string& caption, timageoperation operation, int a,
                              int b, bool channel) {
    if (!operation) return;
    if (tfilter* f = nameentry(name, caption)) {
        f->kind = tfilterkind::image;
        f->image = operation;
        f->a = a;
        f->b = b;
        f->channel = channel;
        // Hidden only affects listings; findfilter still finds these entries, so they work in a
        // filter list.
        f->hidden = channel || operation == optopleft || operation == opcorners || operation == opcolour ||
                    operation == opnotrans;
    }
}

void tfilters::addreffilter(const std::string& name, const std::string& caption, treferencestep step) {
    if (tfilter* f = nameentry(name, caption)) {
        f->kind = tfilterkind::reference;
        f->reference = step;
    }
}

void tfilters::addkernelfilter(const std::string& name, const std::string& caption, const std::string& kerneltext) {
    if (tfilter* f = nameentry(name, caption)) {
        f->kind = tfilterkind::kernel;
        parsekernel(kerneltext, f->kernel);
    }
}

// Reads items split by blanks, commas or bars, after dropping lines that start with two slashes.
// "d" sets the divisor, "b" the bias, and other items are weights, row by row, with an optional
// "v" in front. "d6|0 -1 0|-1 10 -1|0 -1 0" gives divisor 6 and nine weights.
void tfilters::parsekernel(const std::string& text, tkernel& kernel) {
    kernel = tkernel{};
    std::string items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, 2, "//") != 0) items += line + " ";
        start = end + 1;
    }
    items = lowercase(items);
    std::string item;
    auto take = [&]() {
        if (item.empty()) return;
        if (item[0] == 'd') {
            kernel.divisor = kernelnumber(item, 1);
            // convolve divides by this, so zero or a bare "d" must not get through.
            if (kernel.divisor == 0) kernel.divisor = 1;
        } else if (item[0] == 'b') {
            kernel.bias = kernelnumber(item, 1);
        } else if (kernel.count < 25) {
            kernel.values[static_cast<size_t>(kernel.count++)] = kernelnumber(item, item[0] == 'v' ? 1 : 0);
        }
        item.clear();
    };
    for (char c : items) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || static_cast<uint8_t>(c) == 160 || c == ',' || c == '|')
            take();
        else
            item += c;
    }
    take();
    // Ten weights are enough to make the kernel 5 x 5, which changes how all of them are laid out
    // in rows; up to nine stay 3 x 3.
    kernel.size = kernel.count > 9 ? 5 : 3;
    kernel.radius = kernel.count > 9 ? 2 : 1;
}

void tfilters::registerbuiltins() {
    int n = 0;
    const tpixelopentry* ops = pixeloperations(n);
    for (int i = 0; i < n; ++i)
        addpixelfilter(ops[i].name, *ops[i].caption ? ops[i].caption : ops[i].name, ops[i].operation);

    addreffilter("buildref", "build reference", treferencestep::build);
    addreffilter("useref", "use reference", treferencestep::use);
    addreffilter("endref", "end reference", treferencestep::end);

    addimagefilter("transt", "transparency - top/left", optopleft, 0, 0);
    addimagefilter("trans4", "transparency - 4 corner", opcorners, 0, 0);
    addimagefilter("transwhite", "transparency white", opcolour, 0, 0xFFFFFF);
    addimagefilter("transblack", "transparency black", opcolour, 0, 0x000000);
    // Colours hold red in the lowest byte, so this value is pure red.
    addimagefilter("transred", "transparency red", opcolour, 0, 0x0000FF);
    addimagefilter("notrans", "no transparency", opnotrans, 0, 0);
    for (int angle : {90, 180, 270})
        addimagefilter("rr" + std::to_string(angle), "rotate right " + std::to_string(angle), oprotate, 0, angle);
    // A left turn is stored as the matching right turn: 90 to the left becomes 270.
    for (int angle : {90, 180, 270})
        addimagefilter("rl" + std::to_string(angle), "rotate left " + std::to_string(angle), oprotate, 0, 360 - angle);
    addimagefilter("flip", "flip vertical", opflip, 0, 0);
    addimagefilter("mirror", "flip horizontal", opmirror, 0, 0);
    addimagefilter("trim", "trim", optrim, 0, 0);
    addimagefilter("redonly", "only red", opchannel, 0, 1, true);
    addimagefilter("greenonly", "only green", opchannel, 0, 2, true);
    addimagefilter("blueonly", "only blue", opchannel, 0, 3, true);
    addimagefilter("all", "red/green/blue", opchannel, 0, 0, true);
    for (int p : {1, 5, 10, 25, 50, 75, 125, 150, 175, 200})
        addimagefilter("zoom" + std::to_string(p), "zoom " + std::to_string(p) + "%", opzoom, p, p);
    for (int p : {25, 50, 75, 125, 150, 175, 200})
        addimagefilter("zoomhorz" + std::to_string(p), "zoom horizontal " + std::to_string(p) + "%", opzoom, 100, p);
    for (int p : {25, 50, 75, 125, 150, 175, 200})
        addimagefilter("zoomvert" + std::to_string(p), "zoom vertical " + std::to_string(p) + "%", opzoom, p, 100);

    for (const tkernelentry& k : kernels)
        addkernelfilter(k.name, *k.caption ? k.caption : k.name, k.kernel);
}

// Sorts indexes rather than entries, so the index findfilter gives stays valid. Captions compare
// character by character, which puts "Zoom 10%" before "Zoom 5%"; equal captions keep their
// registration order.
void tfilters::buildorder() {
    order_.resize(filters_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = static_cast<int>(i);
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) {
        return lowercase(filters_[static_cast<size_t>(a)].caption) <
               lowercase(filters_[static_cast<size_t>(b)].caption);
    });
}

int tfilters::sortedindex(int position) const {
    return position >= 0 && position < static_cast<int>(order_.size()) ? order_[static_cast<size_t>(position)] : -1;
}

// All names are tried before any caption, so a name wins over an equal caption registered earlier.
// index is -1 when nothing matches.
bool tfilters::findfilter(const std::string& text, int& index) const {
    index = -1;
    for (int i = 0; i < count(); ++i)
        if (sametext(filters_[static_cast<size_t>(i)].name, text)) return index = i, true;
    for (int i = 0; i < count(); ++i)
        if (sametext(filters_[static_cast<size_t>(i)].caption, text)) return index = i, true;
    return false;
}

bool tfilters::filterinfo(int index, int kinds) const {
    if (!isindex(index)) return false;
    const tfilter& f = filter(index);
    // Tested before the kinds, so a hidden entry needs the kindhidden bit whatever else is asked
    // for.
    if (f.hidden && !(kinds & kindhidden)) return false;
    if (kinds & kindevery) return true;
    switch (f.kind) {
    case tfilterkind::pixel:
        return (kinds & kindpixel) != 0;
    case tfilterkind::image:
        return (kinds & kindimage) != 0;
    case tfilterkind::kernel:
        return (kinds & kindkernel) != 0;
    case tfilterkind::reference:
        return (kinds & kindreference) != 0;
    }
    return false;
}

// The separator follows each entry, including the last: names with a comma give "blur,blur2," and
// not "blur,blur2".
std::string tfilters::listtext(const std::string& prefix, const std::string& separator, int kinds, bool ordered,
                               bool names) const {
    std::string out;
    for (int i = 0; i < count(); ++i) {
        const int index = ordered ? sortedindex(i) : i;
        if (!filterinfo(index, kinds)) continue;
        out += prefix + (names ? filter(index).name : filter(index).caption) + separator;
    }
    return out;
}

// The mask only selects pixels here and isn't moved along with the bitmap. Once a step makes the
// bitmap wider or taller than the mask, later filters on it run unmasked.
bool applyfilterlist(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, bool blueon, bool greenon,
                     bool redon, int power, color key, int maskvalue, color& transparent, std::string& error) {
    return applylist(bitmap, mask, false, list, blueon, greenon, redon, power, key, maskvalue, transparent, error);
}

bool applyfilters(plat::bitmap* bitmap, const std::string& list, color& transparent, std::string& error) {
    return applyfilterlist(bitmap, nullptr, list, true, true, true, 100, clnone, 255, transparent, error);
}

bool applyfilters(plat::bitmap* bitmap, const std::string& list) {
    color transparent;
    std::string error;
    return applyfilters(bitmap, list, transparent, error);
}

// Here the mask follows turns, flips, trims and zooms. Pixel and kernel filters change only pixels
// whose mask byte is 255, so the partly opaque edge of a soft mask is left alone.
bool applyfilterskeyed(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, color key, color& transparent,
                       std::string& error) {
    return applylist(bitmap, mask, true, list, true, true, true, 100, key, 255, transparent, error);
}

bool applyfilterskeyed(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, color key) {
    color transparent;
    std::string error;
    return applyfilterskeyed(bitmap, mask, list, key, transparent, error);
}

tfilters* getfilters() {
    return getservice<tfilters>(&filtersslot);
}

} // namespace tolvex
