// Reading a file in small records through the engine's streams, against the C library's own
// buffered fread; text formatting against plain snprintf.
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The size is not a multiple of the record: 4194304 bytes hold 87381 records of 48 and 16 bytes
// more, so each pass ends on a short read.
constexpr size_t kFileSize = 4 << 20;
constexpr uint32_t kRecord = 48;

// Returns the file positioned at its end, so callers must rewind before reading. Closing it also
// deletes it.
FILE* MakeFile()
{
    FILE* f = tmpfile();
    std::vector<char> bytes(kFileSize);
    // 31 is odd, so the bytes run through all 256 values before repeating; byte 9 is 279 mod 256 =
    // 23.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31);
    fwrite(bytes.data(), 1, bytes.size(), f);
    return f;
}

} // namespace

// Baseline: fread of the same records.
static void BM_FreadRecordsBaseline(benchmark::State& state)
{
    FILE* f = MakeFile();
    char record[kRecord];
    for (auto _ : state) {
        // The seek does more than rewind: C requires a repositioning or a flush between writing a
        // stream and reading it, and it clears the end-of-file mark left by the last pass.
        fseek(f, 0, SEEK_SET);
        while (fread(record, 1, kRecord, f) == kRecord)
            benchmark::DoNotOptimize(record[0]);
    }
    // Counts the whole file, since the short read that ends the loop also fetches the last 16
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
    fclose(f);
}
BENCHMARK(BM_FreadRecordsBaseline);

static void BM_FileStreamRecords(benchmark::State& state)
{
    FILE* f = MakeFile();
    // The stream is handed the FILE, and this function does not close it itself.
    ZefPtr<XFileStream> file = XFileStream::Create(f, true);
    char record[kRecord];
    uint32_t got = 0;
    for (auto _ : state) {
        // A benchmark times the calls; their status is not what it measures.
        (void)file->Seek(0, kZefSeekSet, nullptr);
        // Either a status other than S_OK or a count below 48 ends the pass, so the loop stops
        // whichever way the end is reported.
        while (file->Read(record, kRecord, &got) == S_OK && got == kRecord)
            benchmark::DoNotOptimize(record[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_FileStreamRecords);

static void BM_BufferedStreamRecords(benchmark::State& state)
{
    FILE* f = MakeFile();
    ZefPtr<XFileStream> file = XFileStream::Create(f, true);
    // Adds one layer to the previous benchmark. Declared after the file stream, it is destroyed
    // before the stream it reads from.
    ZefPtr<XBufferedStream> buffered = XBufferedStream::Create(file.Get());
    char record[kRecord];
    uint32_t got = 0;
    for (auto _ : state) {
        (void)buffered->Seek(0, kZefSeekSet, nullptr);
        while (buffered->Read(record, kRecord, &got) == S_OK && got == kRecord)
            benchmark::DoNotOptimize(record[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_BufferedStreamRecords);

// Baseline: snprintf into a stack buffer.
static void BM_SnprintfBaseline(benchmark::State& state)
{
    char text[128];
    int i = 0;
    for (auto _ : state) {
        // The number changes on each pass, so the formatted text does too: 3 gives "task 3 at
        // 1.500 ms".
        ++i;
        int n = snprintf(text, sizeof text, "task %d at %.3f ms\n", i, i * 0.5);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SnprintfBaseline);

static void BM_TextStreamPrintf(benchmark::State& state)
{
    ZefPtr<XStringStream> out = XStringStream::Create();
    XTextStream text(out.Get());
    int i = 0;
    for (auto _ : state) {
        // True at i = 0, 1024, 2048 and so on, which keeps the collected text from growing with
        // the iteration count. The reset falls inside the timed loop, spread over 1024 calls.
        if ((i & 1023) == 0)
            out->SetString(XStringEmpty);
        ++i;
        (void)text.Printf("task %d at %.3f ms\n", i, i * 0.5);
    }
}
BENCHMARK(BM_TextStreamPrintf);
