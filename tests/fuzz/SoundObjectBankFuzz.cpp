// libFuzzer target: arbitrary bytes as an object bank (".sob") read from memory: either every
// object of the count is there with entries, envelope and name as long as their counts say, or a
// refusal that keeps no object. A bank the reader takes is then played as the game would play it.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/banks/SoundObjectBank.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/fuzz/FuzzSoundPlay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

namespace {
// The reader alone: true when it took the bank.
bool FuzzReadObjectBank(const uint8_t* data, size_t size)
{
    SoundMemoryFiles files;
    files.Put("fuzz.sob", SoundBytes(data, data + size));
    SoundObjectBank bank;
    if (bank.Load("", "fuzz", 3000000) != 0) {
        if (bank.Count() != 0 || bank.Id() != -1 || files.OpenCount() != 0)
            std::abort();
        return false;
    }
    for (int32_t i = 0; i < bank.Count(); ++i) {
        SoundObject* object = bank.GetObject(i);
        if (!object || object->Index != i || (object->EntryCount > 0 && !object->Entries))
            std::abort();
        // Every field is read; the sum wraps as unsigned, whatever the file holds.
        volatile uint32_t sink = 0;
        for (int32_t e = 0; e < object->EntryCount; ++e)
            sink = sink + uint32_t(object->Entries[e].BankId);
        for (int32_t e = 0; e < object->EnvelopeCount; ++e)
            sink = sink + uint32_t(object->Envelope[e].First);
        (void)sink;
        if (object->Name && bank.FindByName(object->Name) == nullptr)
            std::abort();
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The in-memory files are one set at a time: the reader's are gone before the player's.
    if (FuzzReadObjectBank(data, size))
        FuzzPlayObjectBank(data, size);
    return 0;
}
