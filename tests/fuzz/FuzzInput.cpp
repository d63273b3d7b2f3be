#include "tests/fuzz/FuzzInput.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdlib>

void FuzzStartQuietly()
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
}

ZefPtr<XMemoryStream> FuzzInputStream(const uint8_t* data, size_t size)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    // A memory stream takes whatever fits in memory, and the fuzz inputs are bounded; a fuzz run
    // checks the readers, not this copy.
    if (size != 0)
        (void)stream->Write(data, uint32_t(size), nullptr);
    (void)stream->Seek(0, kZefSeekSet, nullptr);
    return stream;
}
