/*
 * Holds the parts of the checked arrays that do not depend on the element type: failure reports,
 * raw storage and stream reads. The header's templates call them and so need neither the stream
 * nor the log header.
 */
#include "code/brantle/data/shared/CheckedArray.h"

#include "engine/runtime/io/XStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdio>
#include <new>

namespace {

// The reports name the file of the array code, as the project knows it.
constexpr const char* kArraySource = "code/brantle/data/shared/CheckedArray.h";

CheckedArrayReportHook gHook = nullptr;
void* gHookUser = nullptr;

} // namespace

void ReportCheckedArrayFailure(int check)
{
    char line[128];
    std::snprintf(line, sizeof(line), "ERROR - CHECKED_ARRAY_ASSERT failure at %s(%i)\n", kArraySource, check);
    if (gHook != nullptr)
        gHook(line, gHookUser);
    else
        (void)ZefGetLogStream(kZefLogGameSet, kZefLogConsole)->Printf("%s", line);
}

void SetCheckedArrayReportHook(CheckedArrayReportHook hook, void* user)
{
    gHook = hook;
    gHookUser = user;
}

namespace checkedarray {

void* AllocateBytes(size_t bytes)
{
    return ::operator new(bytes, std::nothrow);
}

void FreeBytes(void* block)
{
    ::operator delete(block);
}

ZefResult ReadBytes(XStream* stream, void* buffer, uint32_t bytes)
{
    // Returns before the stream is touched, so an array without storage may pass its null buffer.
    if (bytes == 0)
        return S_OK;
    uint32_t read = 0;
    // A short read fails even when the stream reports success; bytes already read stay in the
    // buffer.
    if (ZefFailed(stream->Read(buffer, bytes, &read)) || read != bytes)
        return E_FAIL;
    return S_OK;
}

} // namespace checkedarray
