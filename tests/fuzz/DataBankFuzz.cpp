// Feeds arbitrary bytes to the data resource manager as a bank (binary when the input starts
// with the object file's tag, XML otherwise): every input is loaded or refused, with no crash,
// leak, or out-of-bounds access; a refused bank adds nothing, and a load that answers S_OK
// reports nothing it left out. One manager serves every input, emptied after each.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void Quiet(const char*, void*) {}

// Made once and kept for the whole run (never released, so nothing of it is left for the exit
// handlers, which run after the class objects are gone).
XDataResourceManager* g_Manager = nullptr;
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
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
    return 0;
}
