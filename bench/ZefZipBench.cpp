// Reading every entry of a ~50 MB archive, against raw zlib inflate of the same deflate data.
// The archive is built in memory at start (deflate level 1 over semi-compressible content).
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/zip/XZipArchive.h"
#include "engine/runtime/zip/XZipManager.h"
#include "engine/runtime/zip/ZefZipDirectory.h"
#include "engine/runtime/zip/ZefZipEntryReader.h"
#include "engine/runtime/zip/ZefZipSource.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 136 entries of 640 KB unpack to 89,128,960 bytes. The count also goes into 16-bit fields of the
// zip end record, so it cannot exceed 65535 without a different archive layout.
constexpr uint32_t kEntryCount = 136;
// A multiple of the 64 KB buffer the benchmarks read with, so one entry fills that buffer exactly
// ten times.
constexpr uint32_t kEntrySize = 640 * 1024;

// What the builder learns while writing an entry's local header. The central directory is written
// from it afterwards, the zip benchmarks take the name from it, and the raw baseline uses the data
// offset and sizes to reach the deflate bytes without parsing anything.
struct BenchEntry
{
    std::string Name;
    // LocalOffset is where the entry's local header begins and DataOffset is its first deflate
    // byte, both counted from the start of Bytes. Crc is taken over the unpacked data.
    uint32_t LocalOffset, DataOffset, CompressedSize, UncompressedSize, Crc;
};

struct BenchArchive
{
    std::vector<uint8_t> Bytes;
    std::vector<BenchEntry> Entries;
    uint64_t TotalUncompressed = 0;
};

// Appends the low 16 bits, low byte first as zip requires; higher bits are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, so 0x04034B50 lands in the archive as the bytes 50 4B 03 04.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Half text-like runs, half noise: compresses to roughly half its size.
std::vector<uint8_t> Content(uint32_t seed)
{
    // Exactly eight words, matching the three-bit index taken from the seed below.
    static const char* kWords[] = {"turret ", "shell ", "wind ", "crater ", "terrain ", "brantle ", "angle ", "power "};
    std::vector<uint8_t> data;
    data.reserve(kEntrySize);
    while (data.size() < kEntrySize) {
        // A linear congruential step that wraps at 32 bits. The same starting seed gives the same
        // bytes on each run, which keeps timings comparable.
        seed = seed * 1664525u + 1013904223u;
        if (seed & 0x100) {
            // The index comes from the top byte because the low bits of such a generator repeat
            // after short periods.
            const char* w = kWords[(seed >> 24) & 7];
            data.insert(data.end(), w, w + std::strlen(w));
        } else {
            // Six noise bytes are close to the average word length of about 6.6, so the two kinds
            // of content take similar shares.
            for (int i = 0; i < 6; ++i) {
                seed = seed * 1664525u + 1013904223u;
                data.push_back(uint8_t(seed >> 24));
            }
        }
    }
    // The last word or noise run can overshoot by up to seven bytes; cutting it keeps each entry
    // at exactly kEntrySize.
    data.resize(kEntrySize);
    return data;
}

// Packs the whole input with a single deflate call.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in)
{
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header or trailer, the form a zip entry
    // stores. RawInflate has to pass the same negative value.
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. A buffer
    // of this size lets one Z_FINISH call take all the input.
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Builds the archive on the first call and hands out the same object afterwards. Each benchmark
// calls it before its timed loop, so building is not part of the measurement.
const BenchArchive& Archive()
{
    static const BenchArchive archive = [] {
        BenchArchive a;
        for (uint32_t i = 0; i < kEntryCount; ++i) {
            // A different seed per entry keeps the entries from being copies of one another.
            std::vector<uint8_t> data = Content(i + 1);
            std::vector<uint8_t> packed = Deflate(data);
            BenchEntry e;
            e.Name = "data/entry" + std::to_string(i) + ".bin";
            // Taken before the header is appended, since the directory must point at the header
            // and not at the data.
            e.LocalOffset = uint32_t(a.Bytes.size());
            e.CompressedSize = uint32_t(packed.size());
            e.UncompressedSize = uint32_t(data.size());
            e.Crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
            // Local file header: signature, version 20, no flags, method 8 for deflate, then time
            // and date together as one zero. The fixed part is 30 bytes, so the first entry, with
            // its 15-character name, has its data at offset 45.
            Put32(a.Bytes, 0x04034B50u);
            Put16(a.Bytes, 20);
            Put16(a.Bytes, 0);
            Put16(a.Bytes, 8);
            Put32(a.Bytes, 0);
            Put32(a.Bytes, e.Crc);
            Put32(a.Bytes, e.CompressedSize);
            Put32(a.Bytes, e.UncompressedSize);
            Put16(a.Bytes, uint32_t(e.Name.size()));
            Put16(a.Bytes, 0);
            a.Bytes.insert(a.Bytes.end(), e.Name.begin(), e.Name.end());
            // The name has just been appended and the extra field is empty, so the current end is
            // where the deflate bytes start.
            e.DataOffset = uint32_t(a.Bytes.size());
            a.Bytes.insert(a.Bytes.end(), packed.begin(), packed.end());
            a.TotalUncompressed += data.size();
            a.Entries.push_back(e);
        }
        // The central directory starts after the last entry's data; the end record needs this
        // offset.
        uint32_t directoryOffset = uint32_t(a.Bytes.size());
        for (const BenchEntry& e : a.Entries) {
            // Central directory record, 46 fixed bytes plus the name. It repeats the CRC, sizes
            // and name of the local header, and the two must agree.
            Put32(a.Bytes, 0x02014B50u);
            Put16(a.Bytes, 20);
            Put16(a.Bytes, 20);
            Put16(a.Bytes, 0);
            Put16(a.Bytes, 8);
            Put32(a.Bytes, 0);
            Put32(a.Bytes, e.Crc);
            Put32(a.Bytes, e.CompressedSize);
            Put32(a.Bytes, e.UncompressedSize);
            Put16(a.Bytes, uint32_t(e.Name.size()));
            // The zeros stand for no extra field, no comment, first disk and no internal or
            // external attributes; the local header offset comes after them.
            Put16(a.Bytes, 0);
            Put16(a.Bytes, 0);
            Put16(a.Bytes, 0);
            Put16(a.Bytes, 0);
            Put32(a.Bytes, 0);
            Put32(a.Bytes, e.LocalOffset);
            a.Bytes.insert(a.Bytes.end(), e.Name.begin(), e.Name.end());
        }
        // Measured before the end record is appended, so it covers the directory records alone.
        uint32_t directorySize = uint32_t(a.Bytes.size()) - directoryOffset;
        // End of central directory record, 22 bytes with an empty comment. The entry count appears
        // twice: for this disk and for the whole archive.
        Put32(a.Bytes, 0x06054B50u);
        Put16(a.Bytes, 0);
        Put16(a.Bytes, 0);
        Put16(a.Bytes, kEntryCount);
        Put16(a.Bytes, kEntryCount);
        Put32(a.Bytes, directorySize);
        Put32(a.Bytes, directoryOffset);
        Put16(a.Bytes, 0);
        std::fprintf(stderr, "archive: %zu bytes, %u entries, %llu bytes unpacked\n", a.Bytes.size(), kEntryCount,
                     static_cast<unsigned long long>(a.TotalUncompressed));
        return a;
    }();
    return archive;
}

// The zip reader: directory read once per pass, each entry opened by name and read in 64 KB calls.
void BM_ZipReadAllEntries(benchmark::State& state)
{
    const BenchArchive& a = Archive();
    std::vector<uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        // Source and directory are made anew on each pass, so parsing the directory is part of the
        // measured time.
        ZefZipMemorySource source(a.Bytes.data(), a.Bytes.size());
        ZefZipDirectory dir;
        if (ZefFailed(dir.Read(source))) {
            state.SkipWithError("directory");
            // After SkipWithError the timing loop must not continue, hence the return.
            return;
        }
        for (const BenchEntry& e : a.Entries) {
            ZefZipEntryReader reader;
            int index = dir.Find(e.Name.c_str());
            if (index < 0 || ZefFailed(reader.Open(source, dir, uint32_t(index)))) {
                state.SkipWithError("open");
                return;
            }
            uint32_t count = 0;
            // The loop runs until a status other than S_OK, so the byte count itself is not looked
            // at.
            while (reader.Read(source, buffer.data(), uint32_t(buffer.size()), &count) == S_OK)
                benchmark::DoNotOptimize(buffer.data());
        }
    }
    // The rate counts unpacked bytes, as in the other benchmarks here, which makes their figures
    // directly comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.TotalUncompressed));
}
BENCHMARK(BM_ZipReadAllEntries)->Unit(benchmark::kMillisecond);

// The whole storage path: archive opened on a memory stream over the bytes, entries opened by
// name through OpenStream and read through their byte streams.
void BM_ZipArchiveStorageReadAllEntries(benchmark::State& state)
{
    const BenchArchive& a = Archive();
    std::vector<uint8_t> buffer(64 * 1024);
    // Fetched once outside the loop; opening the archive through it is timed on each pass.
    XZipManager* manager = ZefGetZipManager();
    for (auto _ : state) {
        ZefPtr<XMemoryStream> bytes(XMemoryStream::Create());
        // A benchmark times the calls; their status is not what it measures.
        (void)bytes->AttachBuffer(const_cast<uint8_t*>(a.Bytes.data()));
        (void)bytes->SetSize(a.Bytes.size());
        ZefPtr<XZipArchive> archive;
        if (ZefFailed(manager->OpenArchiveStream(bytes.Get(), archive.Put()))) {
            state.SkipWithError("archive");
            return;
        }
        for (const BenchEntry& e : a.Entries) {
            ZefPtr<XStream> entry;
            if (ZefFailed(archive->OpenStream(e.Name.c_str(), kZefOpenRead, entry.Put()))) {
                state.SkipWithError("open");
                return;
            }
            uint32_t count = 0;
            while (entry->Read(buffer.data(), uint32_t(buffer.size()), &count) == S_OK)
                benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.TotalUncompressed));
}
BENCHMARK(BM_ZipArchiveStorageReadAllEntries)->Unit(benchmark::kMillisecond);

// Baselines: raw inflate of the same deflate data, straight from memory, in 64 KB output steps;
// the first skips the CRC check the zip reader makes of every entry, the second makes it too.
void RawInflate(benchmark::State& state, bool checkCrc)
{
    const BenchArchive& a = Archive();
    std::vector<uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        for (const BenchEntry& e : a.Entries) {
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = const_cast<Bytef*>(a.Bytes.data() + e.DataOffset);
            z.avail_in = e.CompressedSize;
            uLong crc = crc32(0, nullptr, 0);
            int r = Z_OK;
            // inflate returns Z_OK while more output is due and Z_STREAM_END at the end, so a 640
            // KB entry takes at least ten rounds.
            while (r == Z_OK) {
                z.next_out = buffer.data();
                z.avail_out = uInt(buffer.size());
                r = inflate(&z, Z_SYNC_FLUSH);
                // The last round may fill only part of the buffer, so the CRC covers just the
                // bytes produced.
                if (checkCrc)
                    crc = crc32(crc, buffer.data(), uInt(buffer.size() - z.avail_out));
                benchmark::DoNotOptimize(buffer.data());
            }
            inflateEnd(&z);
            if (checkCrc && crc != e.Crc) {
                state.SkipWithError("crc");
                return;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.TotalUncompressed));
}

void BM_RawInflateBaseline(benchmark::State& state)
{
    RawInflate(state, false);
}
BENCHMARK(BM_RawInflateBaseline)->Unit(benchmark::kMillisecond);

void BM_RawInflateAndCrcBaseline(benchmark::State& state)
{
    RawInflate(state, true);
}
BENCHMARK(BM_RawInflateAndCrcBaseline)->Unit(benchmark::kMillisecond);

} // namespace
