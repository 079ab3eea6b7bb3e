#include "core/io/tzof.h"

#include <zlib.h>

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/services/counters.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tolvex {

namespace {

// zlib's memory is counted as raw memory; each block carries its size in front.
constexpr size_t headersize = alignof(std::max_align_t);

void countraw(int64_t bytes) {
    countmemory(mkrawmemory, bytes * fixedone);
}

voidpf countedalloc(voidpf, uInt items, uInt size) {
    const size_t bytes = static_cast<size_t>(items) * size;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + headersize));
    if (!block) return Z_NULL;
    std::memcpy(block, &bytes, sizeof bytes);
    countraw(static_cast<int64_t>(bytes));
    return block + headersize;
}

void countedfree(voidpf, voidpf address) {
    if (!address) return;
    auto* block = static_cast<unsigned char*>(address) - headersize;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    countraw(-static_cast<int64_t>(bytes));
    std::free(block);
}

size_t roundup256(size_t n) {
    return (n + 255) / 256 * 256;
}

// Output room handed to zlib per call; between calls the caller's pump may run.
constexpr size_t chunk = 1 << 20;

std::atomic<int64_t> cap{maxinflated};

} // namespace

int64_t inflationcap() {
    return cap.load();
}

void setinflationcap(int64_t bytes) {
    cap.store(std::clamp<int64_t>(bytes, 0, maxinflated));
}

bool zlibrun(std::string_view input, std::string& output, bool compress, const std::function<void()>& pump,
             const std::string& prefix, int64_t limit, bool* overlimit) {
    output.clear();
    if (overlimit) *overlimit = false;
    z_stream zs{};
    zs.zalloc = countedalloc;
    zs.zfree = countedfree;
    if ((compress ? deflateInit(&zs, 1) : inflateInit(&zs)) != Z_OK) return false;
    bool ok = false;
    try {
        const size_t n = input.size();
        // Compression rarely outgrows n + n/10 + 12; inflation grows by at least the input's
        // size. Inflation reserves eight times the input at first and doubles from there:
        // reserved room that zlib never writes is never touched and costs no memory.
        const size_t step = compress ? 256 : std::max<size_t>(roundup256(n), 256);
        const size_t most = prefix.size() + static_cast<size_t>(std::clamp<int64_t>(limit, 0, maxinflated));
        // The buffer is reserved at the planned size but filled chunk by chunk, so that
        // memory is touched only as far as zlib writes.
        size_t planned = prefix.size() + (compress ? roundup256(n + n / 10 + 12) : std::min(8 * step, most));
        output.reserve(planned);
        output = prefix;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        zs.avail_in = static_cast<uInt>(n);
        size_t used = prefix.size();
        for (;;) {
            if (used == output.size()) {
                if (!compress && used >= most) {
                    if (overlimit) *overlimit = true;
                    break;
                }
                if (used >= planned) {
                    planned = compress ? used + 256 : std::min(used + std::max(step, used), most);
                    output.reserve(planned);
                }
                output.resize(std::min(planned, used + chunk));
            }
            const size_t room = std::min(output.size() - used, chunk);
            const uInt inbefore = zs.avail_in;
            zs.next_out = reinterpret_cast<Bytef*>(output.data() + used);
            zs.avail_out = static_cast<uInt>(room);
            const int rc = compress ? deflate(&zs, Z_FINISH) : inflate(&zs, Z_FINISH);
            const size_t produced = room - zs.avail_out;
            used += produced;
            if (rc == Z_STREAM_END) {
                ok = true;
                break;
            }
            // Running out of room is the only non-fatal stop; anything else that makes no
            // progress (truncated data, a dictionary we do not have) fails.
            if (rc == Z_NEED_DICT || (rc < 0 && !(rc == Z_BUF_ERROR && zs.avail_out == 0))) break;
            if (produced == 0 && zs.avail_in == inbefore && zs.avail_out != 0) break;
            if (pump) pump();
        }
        // Reserved room that zlib never wrote was never touched, so it costs no memory.
        if (ok) output.resize(used);
    } catch (...) {
        swallowed();
        ok = false;
    }
    if ((compress ? deflateEnd(&zs) : inflateEnd(&zs)) != Z_OK) ok = false;
    if (!ok) output.clear();
    return ok;
}

bool zlibhead(std::string_view input, size_t count, std::string& output) {
    output.clear();
    z_stream zs{};
    zs.zalloc = countedalloc;
    zs.zfree = countedfree;
    if (inflateInit(&zs) != Z_OK) return false;
    try {
        output.resize(count);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        zs.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
        zs.next_out = reinterpret_cast<Bytef*>(output.data());
        zs.avail_out = static_cast<uInt>(count);
        int rc = Z_OK;
        while (rc == Z_OK && zs.avail_out > 0)
            rc = inflate(&zs, Z_SYNC_FLUSH);
        output.resize(count - zs.avail_out);
    } catch (...) {
        swallowed();
        output.clear();
    }
    inflateEnd(&zs);
    return !output.empty();
}

bool zlibprocess(std::string& text, bool compress, const std::function<void()>& pump) {
    std::string output;
    const bool ok = zlibrun(text, output, compress, pump, std::string());
    text.swap(output);
    return ok;
}

bool tzof::process(std::string& text, std::string& error, bool compress) {
    error = "Out of memory";
    return zlibprocess(text, compress, nullptr);
}

} // namespace tolvex
