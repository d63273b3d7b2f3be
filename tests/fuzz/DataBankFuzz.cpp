// Feeds arbitrary bytes to the data resource manager as a bank (binary when the input starts
// with the object file's tag, XML otherwise): every input is loaded or refused, with no crash,
// leak, or out-of-bounds access; a refused bank adds nothing, and a load that answers S_OK
// reports nothing it left out. Binary input also goes through the save game's reader (the
// checksum tail, the part read before any damage kept). An input that starts with 0xB5 is a
// list of changes (a cut, then byte writes, then the checksum made good again or not) to a real
// bank with a checksum, so that short runs reach deep into the save reader; a changed bank never
// loads as whole. One manager serves every input, emptied after each.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Quiet(const char*, void*) {}

// Made once and kept for the whole run (never released, so nothing of it is left for the exit
// handlers, which run after the class objects are gone).
XDataResourceManager* g_Manager = nullptr;
std::vector<uint8_t> g_Bank; // a bank of every value kind, with its checksum

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<uint8_t> MakeBank(XDataResourceManager* manager)
{
    Check(ZefSucceeded(manager->AddResource(XString("Save.Int"), int32_t(-7), 5, 0)));
    Check(ZefSucceeded(manager->AddResource(XString("Save.Uint"), uint32_t(7), 5, 0)));
    Check(ZefSucceeded(manager->AddResource(XString("Save.Float"), 0.5f, 5, 0)));
    Check(ZefSucceeded(manager->AddResource(XString("Save.Text"), "words", 5, 0)));
    const float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Check(ZefSucceeded(manager->AddResource(XString("Save.Vector"), vector, 5, 0)));
    Color4ub colour{1, 2, 3, 4};
    Check(ZefSucceeded(manager->AddResource(XString("Save.Colour"), &colour, 5, 0)));
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    Check(memory && writer && ZefSucceeded(writer->SetStream(memory.Get())));
    Check(ZefSucceeded(manager->WriteBank(writer.Get(), 5)));
    writer.Reset();
    void* buffer = nullptr;
    uint32_t capacity = 0;
    (void)memory->GetBuffer(&buffer, &capacity);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> bank(bytes, bytes + memory->GetSize());
    ZefAppendChecksumTrailer(&bank);
    (void)manager->Reset();
    return bank;
}

// The changed bank of an input that starts with 0xB5; *changed when it differs from the real one.
std::vector<uint8_t> ChangedBank(const uint8_t* data, size_t size, bool* changed)
{
    std::vector<uint8_t> bytes = g_Bank;
    if (size >= 3) {
        // Cut at the position the next two bytes give (past the end: no cut).
        const size_t cut = (size_t(data[1]) << 8 | data[2]) % (bytes.size() + 64);
        if (cut < bytes.size())
            bytes.resize(cut);
    }
    size_t at = 4;
    for (; at + 2 < size && !bytes.empty(); at += 3)
        bytes[(size_t(data[at]) << 8 | data[at + 1]) % bytes.size()] = data[at + 2];
    // Cut just before its tail, a bank is one written before banks had one: its changes cannot show.
    *changed = bytes != g_Bank && bytes.size() + kZefChecksumTrailerSize != g_Bank.size();
    // The checksum made good again: the changes must then pass the reader's own checks.
    if (size >= 4 && (data[3] & 1) != 0 && bytes.size() >= kZefChecksumTrailerSize) {
        bytes.resize(bytes.size() - kZefChecksumTrailerSize);
        ZefAppendChecksumTrailer(&bytes);
        *changed = false;
    }
    return bytes;
}

// The save game's reader: a refusal adds nothing, a load as whole reports nothing left out.
void LoadAsSave(XDataResourceManager* manager, const uint8_t* bytes, size_t size, bool changed)
{
    const ZefResult r = manager->LoadBinaryBank(bytes, size, 5, kADR_BinaryFormat);
    Check(!ZefFailed(r) || manager->GetResourceCount() == 0);
    Check(r != S_OK || manager->GetLoadStatus() <= kDBL_FieldMissingFromFile);
    Check(r != S_OK || !changed); // damage is never passed off as a whole save
    Check(ZefSucceeded(manager->CheckResources()));
    (void)manager->Reset();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    // Refused banks are the normal case here: keep their reports out of the fuzzer's output.
    ZefSetErrorReportHook(&Quiet, nullptr);
    g_Manager = static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass));
    if (g_Manager == nullptr)
        std::abort();
    g_Manager->AddRef();
    g_Bank = MakeBank(g_Manager);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    if (size >= 1 && data[0] == 0xB5) {
        bool changed = false;
        const std::vector<uint8_t> bytes = ChangedBank(data, size, &changed);
        LoadAsSave(g_Manager, bytes.data(), bytes.size(), changed);
        return 0;
    }
    ZefPtr<XMemoryStream> stream = FuzzInputStream(data, size);
    const bool binary = size >= 4 && std::memcmp(data, "MOIK", 4) == 0;
    ZefPtr<XObjectInputStream> reader;
    if (binary)
        reader = XBinaryObjectIn::Create();
    else
        reader = XXmlObjectIn::Create();
    // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
    (void)reader->SetStream(stream.Get());
    XDataResourceManager* manager = g_Manager;
    const uint32_t before = manager->GetResourceCount();
    const ZefResult r = manager->ReadBank(reader.Get());
    if (ZefFailed(r) && manager->GetResourceCount() != before)
        std::abort();
    if (r == S_OK && manager->GetLoadStatus() > kDBL_FieldMissingFromFile)
        std::abort();
    if (ZefFailed(manager->CheckResources()))
        std::abort();
    reader.Reset();
    (void)manager->Reset();
    if (binary)
        LoadAsSave(manager, data, size, false);
    return 0;
}
