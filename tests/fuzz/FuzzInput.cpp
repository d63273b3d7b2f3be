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
    if (size != 0)
        stream->Write(data, uint32_t(size), nullptr);
    stream->Seek(0, kZefSeekSet, nullptr);
    return stream;
}
