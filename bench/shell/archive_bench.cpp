// The record archive against the same bytes laid out by plain appends, and the CRC-32 against
// zlib's crc32 over the same 100 MB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/general/littleendian.h"
#include "core/services/shellservices.h"

namespace {

using tolvex::tmisc;

// Builds, walks and checksums one fixed data set of 10,000 records, setting the tmisc archive
// calls beside bare loops that do the same work with plain appends or zlib. The records are made
// once and shared by the benchmarks, which fetch them and prepare their other input before the
// timed loop. Rates are based on the uncompressed size, so stored, compressed and bare variants
// can be compared directly.
constexpr int recordcount = 10000;
constexpr size_t recordsize = 10000; // 100 MB in all

// Text-like records that deflate, each a little different.
const std::vector<std::string>& records() {
    // The static is filled on the first call and kept for the whole run. The fixed seed gives the
    // same bytes every time, so results from different runs are comparable.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> r(recordcount);
        uint32_t seed = 56;
        for (int i = 0; i < recordcount; ++i) {
            std::string& s = r[i];
            s.reserve(recordsize);
            while (s.size() < recordsize) {
                // The unsigned multiplication wraps modulo 2^32. The shift by 20 below keeps the
                // top 12 bits, so the number after "name" lies between 0 and 4095.
                seed = seed * 1103515245 + 12345;
                s += "name" + std::to_string(seed >> 20) + "=value " + std::to_string(i) + "\r\n";
            }
            // The last line usually runs past the limit; cutting it makes each record exactly
            // 10,000 bytes, which the byte counts and the buffer sizes below rely on.
            s.resize(recordsize);
        }
        return r;
    }();
    return all;
}

std::string name(int i) {
    return "site\\pages\\page" + std::to_string(i) + ".htm";
}

void setbytes(benchmark::State& state) {
    // The first factor is widened to 64 bits because the product soon outgrows an int: 100
    // iterations already make 10,000,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * recordcount * int64_t(recordsize));
}

void archivebuildstored(benchmark::State& state) {
    const auto& data = records();
    for (auto _ : state) {
        // The counter and the archive start afresh in each iteration and pass from call to call.
        // Nothing is reserved here, so growth of the string counts towards the time.
        int used = 0;
        std::string archive, error;
        for (int i = 0; i < recordcount; ++i)
            if (!tmisc::archivestore(used, archive, name(i), data[i], error)) state.SkipWithError(error.c_str());
        // After the last record comes one call with an empty name and empty data; the compressed
        // build and builtarchive end the same way.
        tmisc::archivestore(used, archive, "", "", error);
        benchmark::DoNotOptimize(archive.data());
    }
    setbytes(state);
}

// The same bytes by plain appends into a string reserved up front: the least any builder costs.
void plainappend(benchmark::State& state) {
    const auto& data = records();
    for (auto _ : state) {
        std::string archive = "KRB!";
        // 40 spare bytes cover what is added per record: 2 for the name length, 4 for the data
        // length, at most 23 for the name and 3 for the mark, 32 in all. The string therefore
        // never reallocates inside the loop.
        archive.reserve(recordcount * (recordsize + 40));
        for (int i = 0; i < recordcount; ++i) {
            // Building the name is timed here too, as it is in the archive builders, so it doesn't
            // tilt the comparison.
            const std::string n = name(i);
            tolvex::putle<uint16_t>(archive, static_cast<uint16_t>(n.size()));
            // The stored length includes the three bytes of "C!0", so it is 10,003 for every
            // record.
            tolvex::putle<int32_t>(archive, static_cast<int32_t>(data[i].size() + 3));
            archive += n;
            archive += "C!0";
            archive += data[i];
        }
        benchmark::DoNotOptimize(archive.data());
    }
    setbytes(state);
}

void archivebuildcompressed(benchmark::State& state) {
    const auto& data = records();
    for (auto _ : state) {
        int used = 0;
        std::string archive, error;
        for (int i = 0; i < recordcount; ++i)
            if (!tmisc::archiveadd(used, archive, name(i), data[i], error, true)) state.SkipWithError(error.c_str());
        tmisc::archivestore(used, archive, "", "", error);
        benchmark::DoNotOptimize(archive.data());
    }
    setbytes(state);
}

// zlib's compress2 over each record at level 1, as the I/O service packs, with nothing around it.
void zlibcompressrecords(benchmark::State& state) {
    const auto& data = records();
    // compressBound gives zlib's worst case for a record, so one buffer serves them all and no
    // allocation of it is timed.
    std::string out(compressBound(recordsize), '\0');
    for (auto _ : state) {
        for (int i = 0; i < recordcount; ++i) {
            // compress2 reads the buffer's capacity from size and writes the packed length back,
            // so it must be reset for every record; otherwise the next one would be offered only
            // the previous packed length.
            uLongf size = static_cast<uLongf>(out.size());
            compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data[i].data()),
                      recordsize, 1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    setbytes(state);
}

// Makes the input for the walks, outside their timed loops. Both forms go through archiveadd and
// differ only in the compress flag.
std::string builtarchive(bool compress) {
    int used = 0;
    std::string archive, error;
    for (int i = 0; i < recordcount; ++i)
        tmisc::archiveadd(used, archive, name(i), records()[i], error, compress);
    tmisc::archivestore(used, archive, "", "", error);
    return archive;
}

void archivewalk(benchmark::State& state, bool compress) {
    const std::string archive = builtarchive(compress);
    for (auto _ : state) {
        int position = 0, total = 0, count = 0;
        std::string entry, data, error;
        // A false return is the only way out of this loop, so the record count and the error text
        // are checked afterwards to tell a full walk from one that stopped early.
        while (tmisc::archivenext(position, total, archive, entry, data, error))
            ++count;
        if (count != recordcount || !error.empty()) state.SkipWithError("the walk did not reach the end");
        benchmark::DoNotOptimize(data.data());
    }
    setbytes(state);
}

void archivewalkstored(benchmark::State& state) {
    archivewalk(state, false);
}

void archivewalkcompressed(benchmark::State& state) {
    archivewalk(state, true);
}

// zlib's uncompress of each record's stream, with nothing around it.
void zlibuncompressrecords(benchmark::State& state) {
    std::vector<std::string> streams;
    for (const std::string& r : records()) {
        std::string out(compressBound(recordsize), '\0');
        uLongf size = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(r.data()), recordsize, 1);
        // Trimmed to the packed length, since s.size() is later handed to uncompress as the length
        // of the input.
        out.resize(size);
        streams.push_back(out);
    }
    std::string back(recordsize, '\0');
    for (auto _ : state) {
        for (const std::string& s : streams) {
            // Again capacity going in and length coming out, reset for each stream; 10,000 bytes
            // is exactly what each one unpacks to.
            uLongf size = recordsize;
            uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(s.data()),
                       static_cast<uLong>(s.size()));
        }
        benchmark::DoNotOptimize(back.data());
    }
    setbytes(state);
}

// Joins the records into one unbroken block of 100,000,000 bytes, kept for later calls, so both
// checksums run over the same memory in a single call.
const std::string& hundredmegabytes() {
    static const std::string all = [] {
        std::string s;
        s.reserve(recordcount * recordsize);
        for (const std::string& r : records())
            s += r;
        return s;
    }();
    return all;
}

void tmisccrc32(benchmark::State& state) {
    const std::string& data = hundredmegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmisc::crc32(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void zlibcrc32(benchmark::State& state) {
    const std::string& data = hundredmegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

} // namespace

BENCHMARK(archivebuildstored)->Unit(benchmark::kMillisecond);
BENCHMARK(plainappend)->Unit(benchmark::kMillisecond);
BENCHMARK(archivebuildcompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibcompressrecords)->Unit(benchmark::kMillisecond);
BENCHMARK(archivewalkstored)->Unit(benchmark::kMillisecond);
BENCHMARK(archivewalkcompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibuncompressrecords)->Unit(benchmark::kMillisecond);
BENCHMARK(tmisccrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibcrc32)->Unit(benchmark::kMillisecond);
