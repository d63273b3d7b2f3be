// libFuzzer target: arbitrary bytes as a sample bank (".sab") read from memory. An accepted bank
// hands out every sample: an in-memory sample's buffer lies inside the bank's data, a streamed
// sample or interleaved part is read block by block (with looping switched on half way) until it
// ends or stalls.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/support/SoundPoolList.h"
#include "engine/sound/support/SoundStreamingService.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Replaces the error report hook with one that does nothing, so reports about malformed banks
    // do not flood the run.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundMemoryFiles files;
    files.Put("fuzz.sab", SoundBytes(data, data + size));
    SoundStreamingService service;
    SoundStreamSettings settings;
    // Small stream settings let even a short input take several reads.
    settings.BlockSize = 64;
    settings.BlocksPerStream = 3;
    service.TakeSettings(settings);
    SoundPoolList buffers;
    {
        // The inner scope destroys the bank before the leak checks at the end, while the service
        // and the pool it points to are still alive.
        SoundSampleBank bank(&service, &buffers);
        if (bank.Load("", "fuzz") != 0) {
            // A refused load must look like a bank that was never loaded: id -1, no samples and no
            // file left open.
            if (bank.Id() != -1 || bank.SampleCount() != 0 || files.OpenCount() != 0)
                std::abort();
            return 0;
        }
        // Together with the step limit this bounds the work for one input: 8 samples of 40 steps
        // are at most 320 steps, whatever count the bank claims.
        int32_t count = bank.SampleCount() < 8 ? bank.SampleCount() : 8;
        for (int32_t i = 0; i < count; ++i) {
            SoundSample* sample = bank.GetSample(i);
            if (!sample)
                continue;
            SoundSampleBuffer* buffer = sample->GetFirstBuffer();
            if (!sample->IsStreamed()) {
                if (buffer) {
                    const SoundSampleDescription& d = buffer->Description();
                    volatile uint8_t sink = 0;
                    // Touches every 97th byte, so a length of 200 reads offsets 0, 97 and 194. The
                    // volatile sink keeps the reads from being optimised away.
                    for (uint32_t k = 0; k < d.Length; k += 97)
                        sink = sink + d.Data[k];
                    (void)sink;
                }
                continue;
            }
            // The limit is needed because a stalled or looping sample may never report its end.
            for (int32_t step = 0; step < 40; ++step) {
                if (step == 20)
                    sample->SetLoop(true);
                // Runs ahead of the buffer request, giving the service a turn on the read issued
                // at the end of the previous step.
                service.Step();
                SoundSampleBuffer* next = step == 0 ? sample->GetFirstBuffer() : sample->GetNextBuffer();
                if (next) {
                    const SoundSampleDescription& d = next->Description();
                    // The last byte shows whether the stated length fits the data. A zero length
                    // is tested first, since Length - 1 would wrap.
                    volatile uint8_t sink = d.Length ? d.Data[d.Length - 1] : 0;
                    (void)sink;
                }
                // Also called with null when no buffer was ready; only the returned state ends the
                // loop.
                if (sample->ReleaseBuffer(next) == kSoundSampleEnded)
                    break;
                sample->IssueRead();
            }
            sample->Finish();
            (void)bank.Update();
        }
    }
    // With the bank gone, a buffer still in use or a stream still registered is a leak.
    if (buffers.UsedCount() != 0 || service.StreamCount() != 0)
        std::abort();
    return 0;
}
