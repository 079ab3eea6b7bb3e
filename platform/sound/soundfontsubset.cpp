/*
 * Cuts a SoundFont's preset data down to chosen presets and serves the result to FluidSynth as if
 * it were a file, without writing one. Opening a font records its top-level chunks and checks the
 * preset data; building reads that data again, cuts it, and lists pieces that come either from
 * memory or from the original file. The finished image goes into a process-wide registry under a
 * fresh name, guarded by one mutex. The loader's file callbacks look names up there and fall back
 * to ordinary files. Opening must succeed before building, and the original must stay in place
 * while its images are read.
 */
#include "platform/sound/soundfontsubset.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sound {

namespace {

// Joins the bytes low first whatever the host's own order: 0x2C 0x01 gives 44 + 256 = 300.
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Overwrites a field in place and keeps just the low 16 bits, so callers must pass values up to
// 65535; put32 appends instead.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// All or nothing: a short pread is continued, an interrupted one repeated, and reaching the end of
// the file early counts as failure. pread leaves the descriptor's own position alone, so each call
// states its offset.
bool readat(int fd, uint64_t offset, void* to, uint64_t count) {
    auto* p = static_cast<uint8_t*>(to);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, offset += static_cast<uint64_t>(n), count -= static_cast<uint64_t>(n);
    }
    return true;
}

// The preset data's record lists in the order the format sets, with their record sizes.
enum list { phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr, listcount };
// Indexed by the enum above, as are the record sizes; the three must keep the same order.
constexpr const char* listids[listcount] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
constexpr size_t recordsizes[listcount] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
// The generator whose amount is an index into the instrument list, which has to be renumbered when
// that list is cut.
constexpr uint16_t instrumentgenerator = 41;

struct presetdata {
    // These point into the buffer given to parsepresetdata, which must outlive this struct and not
    // be resized.
    const uint8_t* records[listcount] = {};
    size_t counts[listcount] = {}; // with the closing record

    const uint8_t* at(list l, size_t i) const { return records[l] + i * recordsizes[l]; }
    // The first bag (or generator, modulator) of record i of a header (or bag) list.
    size_t first(list l, size_t i, size_t field) const { return get16(at(l, i) + field); }
};

// Finds the nine lists in the contents of the "pdta" list and checks that every index stays
// inside the list it points into, so that cutting can trust them.
bool parsepresetdata(const std::vector<uint8_t>& data, presetdata& d) {
    size_t at = 0;
    bool seen[listcount] = {};
    while (at + 8 <= data.size()) {
        const uint32_t length = get32(&data[at + 4]);
        // The loop condition guarantees the 8 header bytes, so this subtraction cannot wrap, and a
        // length near 4 GB cannot slip past as it might in a sum.
        if (length > data.size() - at - 8) return false;
        for (int l = 0; l < listcount; ++l)
            if (std::memcmp(&data[at], listids[l], 4) == 0) {
                // A list given twice, one with a partial record, or one without even its closing
                // record fails the whole font.
                if (seen[l] || length % recordsizes[l] != 0 || length == 0) return false;
                seen[l] = true;
                d.records[l] = &data[at + 8];
                d.counts[l] = length / recordsizes[l];
            }
        // Chunks start at even offsets, so an odd length is followed by a pad byte. Unknown chunks
        // are stepped over in the same way.
        at += 8 + length + (length & 1);
    }
    for (bool s : seen)
        if (!s) return false;
    // Headers point into bags, bags into generators and modulators, all in rising order.
    const auto rising = [&d](list header, size_t field, list into) {
        size_t last = 0;
        for (size_t i = 0; i < d.counts[header]; ++i) {
            const size_t v = d.first(header, i, field);
            // A bag index must name an existing record, as that bag is read. A generator or
            // modulator index may equal the count, since it can serve as the end of a range: with
            // 5 generators 5 passes and 6 fails, while with 5 bags 4 is the highest allowed.
            if (v < last || v >= d.counts[into] + (into == pbag || into == ibag ? 0 : 1)) return false;
            last = v;
        }
        return true;
    };
    if (!rising(phdr, 24, pbag) || !rising(pbag, 0, pgen) || !rising(pbag, 2, pmod) || !rising(inst, 20, ibag) ||
        !rising(ibag, 0, igen) || !rising(ibag, 2, imod))
        return false;
    // The closing instrument record is no instrument. With 3 records, indices 0 and 1 pass and 2
    // is refused, so copying an instrument can always look at the record after it.
    for (size_t g = 0; g < d.counts[pgen]; ++g)
        if (get16(d.at(pgen, g)) == instrumentgenerator && size_t{get16(d.at(pgen, g) + 2)} + 1 >= d.counts[inst])
            return false;
    return d.counts[phdr] <= 65535 && d.counts[inst] <= 65535;
}

// The preset data cut to the presets whose keys are given, with the instruments they use; the
// sample headers as they are.
std::vector<uint8_t> cutpresetdata(const presetdata& d, const std::set<int>& keys) {
    // With no keys each list but the sample headers ends up with its closing record alone, which
    // is still a well-formed font without presets.
    std::vector<uint8_t> lists[listcount];
    std::map<size_t, size_t> instruments; // old index -> new
    const auto append = [&lists, &d](list l, size_t i) {
        const uint8_t* r = d.at(l, i);
        lists[l].insert(lists[l].end(), r, r + recordsizes[l]);
    };
    const auto count = [&lists](list l) { return lists[l].size() / recordsizes[l]; };
    // Writes the generator and modulator counts reached so far as the new bag's starts, so it must
    // run before that zone's records are appended.
    const auto addbag = [&](list bag, list gen, list mod) {
        lists[bag].resize(lists[bag].size() + 4);
        put16(&lists[bag][lists[bag].size() - 4], static_cast<uint32_t>(count(gen)));
        put16(&lists[bag][lists[bag].size() - 2], static_cast<uint32_t>(count(mod)));
    };
    // Copies the whole record and replaces just its bag index with the current bag count, so it
    // must run before the header's bags are added.
    const auto addheader = [&](list header, size_t i, list bag) {
        append(header, i);
        put16(&lists[header][lists[header].size() - recordsizes[header] + (header == phdr ? 24 : 20)],
              static_cast<uint32_t>(count(bag)));
    };
    // A record's range ends where the next record's begins: with first bags 3 and 5, bags 3 and 4
    // are copied. That is why it is called for real records and not for the closing one, which has
    // no successor.
    const auto copyzones = [&](list header, size_t i, list bag, list gen, list mod, size_t field) {
        for (size_t b = d.first(header, i, field); b < d.first(header, i + 1, field); ++b) {
            addbag(bag, gen, mod);
            for (size_t g = d.first(bag, b, 0); g < d.first(bag, b + 1, 0); ++g)
                append(gen, g);
            for (size_t m = d.first(bag, b, 2); m < d.first(bag, b + 1, 2); ++m)
                append(mod, m);
        }
    };
    for (size_t p = 0; p + 1 < d.counts[phdr]; ++p) {
        const uint8_t* r = d.at(phdr, p);
        if (!keys.count(soundfontsubset::key(get16(r + 22), get16(r + 20)))) continue;
        // Generators before this point belong to earlier presets and already carry new instrument
        // numbers; renumbering them again would corrupt them.
        const size_t from = count(pgen);
        addheader(phdr, p, pbag);
        copyzones(phdr, p, pbag, pgen, pmod, 24);
        // The preset's instruments, numbered in the cut list.
        for (size_t g = from; g < count(pgen); ++g) {
            uint8_t* gr = &lists[pgen][g * 4];
            if (get16(gr) != instrumentgenerator) continue;
            const size_t old = get16(gr + 2);
            // The size is taken before the insertion, so a new instrument gets the next free
            // number, while a known one keeps its own. References to 7, 3 and 7 become 0, 1 and 0.
            auto [it, fresh] = instruments.emplace(old, instruments.size());
            (void)fresh;
            put16(gr + 2, static_cast<uint32_t>(it->second));
        }
    }
    // The map runs by old index, but the instruments must be written by new number. For 7 -> 0 and
    // 3 -> 1 this gives 7, 3.
    std::vector<size_t> order(instruments.size());
    for (const auto& [old, fresh] : instruments)
        order[fresh] = old;
    for (size_t i : order) {
        addheader(inst, i, ibag);
        copyzones(inst, i, ibag, igen, imod, 20);
    }
    // The closing records: the last header names the end of the bags, the last bag the end of
    // the generators and modulators, which close with a record of zeros.
    addheader(phdr, d.counts[phdr] - 1, pbag);
    // This bag has no records of its own: its starts equal the totals and so end the last real
    // zone. It must come before the zero records below, or they would be counted into that zone.
    addbag(pbag, pgen, pmod);
    lists[pgen].resize(lists[pgen].size() + recordsizes[pgen]);
    lists[pmod].resize(lists[pmod].size() + recordsizes[pmod]);
    addheader(inst, d.counts[inst] - 1, ibag);
    addbag(ibag, igen, imod);
    lists[igen].resize(lists[igen].size() + recordsizes[igen]);
    lists[imod].resize(lists[imod].size() + recordsizes[imod]);
    // Kept whole because the copied instrument generators still refer to samples by their old
    // numbers.
    lists[shdr].assign(d.records[shdr], d.records[shdr] + d.counts[shdr] * recordsizes[shdr]);

    std::vector<uint8_t> out{'L', 'I', 'S', 'T', 0, 0, 0, 0, 'p', 'd', 't', 'a'};
    for (int l = 0; l < listcount; ++l) {
        out.insert(out.end(), listids[l], listids[l] + 4);
        put32(out, static_cast<uint32_t>(lists[l].size()));
        out.insert(out.end(), lists[l].begin(), lists[l].end());
        if (lists[l].size() & 1) out.push_back(0);
    }
    // The size field leaves out the 8 bytes of chunk name and size, and is filled in over the
    // zeros now that the total is known.
    const auto length = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return out;
}

} // namespace

// What a subset's name opens: pieces of the original file and of memory, one after the other.
struct soundfontsubset::image {
    struct piece {
        // Place in the image. The pieces lie in rising order without gaps, which read() relies on
        // to cross from one to the next.
        uint64_t at = 0, length = 0;
        uint64_t from = 0; // in the original file, when memory is empty
        std::vector<uint8_t> memory;
    };
    std::string path;
    std::vector<piece> pieces;
    uint64_t size = 0;

    // Exactly count bytes from offset, reading the original through fd (opened on demand).
    bool read(uint64_t offset, void* to, uint64_t count, int& fd) const {
        // Compared by subtraction so that a huge count cannot wrap round and pass.
        if (offset > size || count > size - offset) return false;
        auto* out = static_cast<uint8_t*>(to);
        for (const piece& p : pieces) {
            if (count == 0) break;
            if (offset >= p.at + p.length || offset + count <= p.at) continue;
            // Reading 8 bytes at offset 8 over a 12-byte first piece takes 4 from it with skip 8,
            // then 4 from the next piece with skip 0.
            const uint64_t skip = offset - p.at, n = std::min(count, p.length - skip);
            if (!p.memory.empty()) {
                std::memcpy(out, p.memory.data() + skip, n);
            } else {
                // The descriptor stays open for later reads and belongs to the caller, who closes
                // it. The image itself stays unchanged and can be shared between handles.
                if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || !readat(fd, p.from + skip, out, n)) return false;
            }
            out += n, offset += n, count -= n;
        }
        return count == 0;
    }
};

namespace {

std::mutex registrylock;
std::map<std::string, std::shared_ptr<const soundfontsubset::image>>& registry() {
    // Deliberately never freed, so subsets destroyed during program exit can still remove their
    // names.
    static auto* images = new std::map<std::string, std::shared_ptr<const soundfontsubset::image>>;
    return *images;
}
// Makes every built name different, even for the same font and keys, so a new image can be loaded
// while the previous one is still registered.
std::atomic<uint64_t> lastimage{0};

// An open file for FluidSynth: a subset image, or an ordinary file.
struct openfile {
    // Exactly one of image and file is set in a handle that openname returns; the callbacks test
    // file to tell them apart. Holding a share keeps the image alive if its name is dropped while
    // the handle is open.
    std::shared_ptr<const soundfontsubset::image> image;
    std::FILE* file = nullptr;
    uint64_t position = 0;
    int fd = -1;
};

void* openname(const char* name) {
    if (name == nullptr) return nullptr;
    std::shared_ptr<const soundfontsubset::image> found;
    {
        // Held for the lookup alone; file access happens after it is released.
        std::lock_guard<std::mutex> g(registrylock);
        auto it = registry().find(name);
        if (it != registry().end()) found = it->second;
    }
    auto* f = new openfile;
    if (found) {
        f->image = std::move(found);
        return f;
    }
    f->file = std::fopen(name, "rb");
    if (f->file == nullptr) {
        delete f;
        return nullptr;
    }
    return f;
}

int readfile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* f = static_cast<openfile*>(handle);
    // Checked before the casts, which would turn a negative count into an enormous one.
    if (count < 0) return FLUID_FAILED;
    if (f->file != nullptr)
        return std::fread(buffer, 1, static_cast<size_t>(count), f->file) == static_cast<size_t>(count) ? FLUID_OK
                                                                                                        : FLUID_FAILED;
    if (!f->image->read(f->position, buffer, static_cast<uint64_t>(count), f->fd)) return FLUID_FAILED;
    // Moves only after a complete read, so a failed one leaves the position where it was.
    f->position += static_cast<uint64_t>(count);
    return FLUID_OK;
}

int seekfile(void* handle, fluid_long_long_t offset, int origin) {
    auto* f = static_cast<openfile*>(handle);
    if (f->file != nullptr) return fseeko(f->file, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    const auto size = static_cast<fluid_long_long_t>(f->image->size);
    const fluid_long_long_t base = origin == SEEK_SET   ? 0
                                   : origin == SEEK_CUR ? static_cast<fluid_long_long_t>(f->position)
                                                        : size;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return FLUID_FAILED;
    // The end itself is a valid position. With size 1000 and position 900, a relative seek may go
    // from -900 to 100.
    if (offset < -base || offset > size - base) return FLUID_FAILED;
    f->position = static_cast<uint64_t>(base + offset);
    return FLUID_OK;
}

fluid_long_long_t tellfile(void* handle) {
    auto* f = static_cast<openfile*>(handle);
    if (f->file != nullptr) return ftello(f->file);
    return static_cast<fluid_long_long_t>(f->position);
}

int closefile(void* handle) {
    auto* f = static_cast<openfile*>(handle);
    if (f->file != nullptr) std::fclose(f->file);
    // Open only if a read reached a piece that comes from the original file.
    if (f->fd >= 0) ::close(f->fd);
    delete f;
    return FLUID_OK;
}

} // namespace

soundfontsubset::soundfontsubset() = default;

// Unregisters what was built and not dropped; handles already open keep their images through their
// own share.
soundfontsubset::~soundfontsubset() {
    std::lock_guard<std::mutex> g(registrylock);
    for (const std::string& name : names_)
        registry().erase(name);
}

bool soundfontsubset::open(const std::string& path) {
    // Cleared first, so that a failed open leaves no preset to find and makes build() answer an
    // empty name.
    path_.clear();
    chunks_.clear();
    presets_.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    uint8_t head[12];
    bool ok = ::fstat(fd, &st) == 0 && readat(fd, 0, head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
              std::memcmp(head + 8, "sfbk", 4) == 0;
    const uint64_t filesize = ok ? static_cast<uint64_t>(st.st_size) : 0;
    // The chunks end at the RIFF size or the file's end, whichever comes first. A RIFF size of 992
    // in a file of 1010 bytes gives 1000, and the last 10 bytes are ignored.
    const uint64_t end = ok ? std::min<uint64_t>(filesize, uint64_t{8} + get32(head + 4)) : 0;
    int presetlists = 0;
    for (uint64_t at = 12; ok && at + 8 <= end;) {
        uint8_t chunk[12];
        ok = readat(fd, at, chunk, 8);
        const uint64_t length = ok ? get32(chunk + 4) : 0;
        if (!ok || length > end - at - 8) {
            ok = false;
            break;
        }
        // A last chunk of odd length may lack its pad byte; the minimum keeps its place from
        // reaching past the end.
        chunkplace c{at, std::min(8 + length + (length & 1), end - at), false};
        if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4 && readat(fd, at + 8, chunk + 8, 4) &&
            std::memcmp(chunk + 8, "pdta", 4) == 0) {
            c.presetdata = true;
            // Skips the chunk name, the size and the list type, 4 bytes each; the type is also why
            // the length is 4 less.
            pdtaoffset_ = at + 12;
            pdtalength_ = length - 4;
            ++presetlists;
        }
        chunks_.push_back(c);
        at += c.length;
    }
    ::close(fd);
    // Set before the checks because readpresetdata opens the file through it; taken back if they
    // fail.
    path_ = path;
    std::vector<uint8_t> data;
    presetdata d;
    if (!ok || presetlists != 1 || !readpresetdata(data) || !parsepresetdata(data, d)) {
        path_.clear();
        chunks_.clear();
        return false;
    }
    // Stops before the closing record, whose bank and program are not a preset.
    for (size_t p = 0; p + 1 < d.counts[phdr]; ++p)
        presets_.insert(key(get16(d.at(phdr, p) + 22), get16(d.at(phdr, p) + 20)));
    return true;
}

bool soundfontsubset::readpresetdata(std::vector<uint8_t>& data) const {
    // Checked before the buffer is sized, so a bogus length cannot claim gigabytes of memory.
    if (pdtalength_ > (uint64_t{64} << 20)) return false; // far beyond any real font's preset data
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    data.resize(pdtalength_);
    const bool ok = readat(fd, pdtaoffset_, data.data(), data.size());
    ::close(fd);
    return ok;
}

int soundfontsubset::resolve(int bank, int program, bool drum) const {
    // Tried in order, with -1 marking no candidate. Bank 8, program 30 on a melodic channel tries
    // 1054, 30 and 0; bank 128, program 5 on a drum channel tries 16389 and then 16384.
    for (int k : {key(bank, program), drum ? key(128, 0) : key(0, program), drum ? -1 : key(0, 0)})
        if (k >= 0 && has(k)) return k;
    return -1;
}

std::string soundfontsubset::build(const std::set<int>& keys) {
    if (path_.empty()) return {};
    std::vector<uint8_t> data;
    presetdata d;
    // The data is read from disk anew, so it is checked anew before cutpresetdata relies on its
    // indices.
    if (!readpresetdata(data) || !parsepresetdata(data, d)) return {};
    auto made = std::make_shared<image>();
    made->path = path_;
    // Places each piece at the current end of the image. Empty memory means the bytes come from
    // the original at the given offset.
    const auto add = [&made](uint64_t from, uint64_t length, std::vector<uint8_t> memory) {
        made->pieces.push_back({made->size, length, from, std::move(memory)});
        made->size += length;
    };
    add(0, 12, {}); // the header, its size put right below
    for (const chunkplace& c : chunks_) {
        if (c.presetdata) {
            std::vector<uint8_t> cut = cutpresetdata(d, keys);
            const uint64_t length = cut.size();
            add(0, length, std::move(cut));
        } else {
            // Copied by reference with its header and pad byte, so sample data takes no memory
            // here.
            add(c.offset, c.length, {});
        }
    }
    std::vector<uint8_t> header{'R', 'I', 'F', 'F'};
    // Possible only once all pieces are added; the RIFF size leaves out its own first 8 bytes.
    put32(header, static_cast<uint32_t>(made->size - 8));
    header.insert(header.end(), {'s', 'f', 'b', 'k'});
    // Takes the place of the original's first 12 bytes. It is also 12 bytes long, so the offsets
    // of the later pieces still hold.
    made->pieces.front().memory = std::move(header);
    std::string name = "subset:" + std::to_string(++lastimage) + ":" + path_;
    std::lock_guard<std::mutex> g(registrylock);
    registry()[name] = std::move(made);
    names_.insert(name);
    return name;
}

void soundfontsubset::drop(const std::string& name) {
    // Names this subset did not build, or has already dropped, are ignored, so one subset cannot
    // remove another's image.
    if (names_.erase(name) == 0) return;
    std::lock_guard<std::mutex> g(registrylock);
    registry().erase(name);
}

std::vector<uint8_t> soundfontsubset::imagebytes(const std::string& name) {
    std::shared_ptr<const image> found;
    {
        std::lock_guard<std::mutex> g(registrylock);
        auto it = registry().find(name);
        if (it == registry().end()) return {};
        // The share keeps the image alive after the lock is released, so the slow reading does not
        // hold up other users of the registry.
        found = it->second;
    }
    std::vector<uint8_t> out(found->size);
    int fd = -1;
    const bool ok = found->read(0, out.data(), out.size(), fd);
    if (fd >= 0) ::close(fd);
    return ok ? out : std::vector<uint8_t>{};
}

_fluid_sfloader_t* soundfontsubset::loader(_fluid_hashtable_t* settings) {
    fluid_sfloader_t* l = new_fluid_defsfloader(settings);
    // The default loader still parses the font; just its file access is replaced. A null loader is
    // passed on for the caller to handle.
    if (l != nullptr) fluid_sfloader_set_callbacks(l, openname, readfile, seekfile, tellfile, closefile);
    return l;
}

} // namespace plat::sound
