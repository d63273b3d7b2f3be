// Feeds arbitrary bytes to the data resource manager as a bank (binary when the input starts
// with the object file's tag, XML otherwise): every input is loaded or refused, with no crash,
// leak, or out-of-bounds access, and a refused bank adds nothing.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void Quiet(const char*, void*) {}

bool SetUpOnce()
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    // Refused banks are the normal case here: keep their reports out of the fuzzer's output.
    ZefSetErrorReportHook(&Quiet, nullptr);
    ZefSetErrorReportHook(&Quiet, nullptr);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size > (1u << 20))
        return 0;
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    // A fuzz run feeds the readers; their status is not what it checks.
    if (size != 0)
        (void)stream->Write(data, uint32_t(size), nullptr);
    (void)stream->Seek(0, kZefSeekSet, nullptr);
    const bool binary = size >= 4 && std::memcmp(data, "MOIK", 4) == 0;
    ZefPtr<XObjectInputStream> reader;
    if (binary)
        reader = XBinaryObjectIn::Create();
    else
        reader = XXmlObjectIn::Create();
    (void)reader->SetStream(stream.Get());
    ZefPtr<XDataResourceManager> manager(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    const uint32_t before = manager->GetResourceCount();
    if (ZefFailed(manager->ReadBank(reader.Get())) && manager->GetResourceCount() != before)
        std::abort();
    if (ZefFailed(manager->CheckResources()))
        std::abort();
    return 0;
}
