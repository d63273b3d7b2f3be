/*
 * Opens, measures and reads the file in one pass, letting go of the file and the memory stream on
 * each failure, so *out is set only when all the bytes arrived.
 */
#include "engine/runtime/io/ZefReadWhole.h"

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"

ZefResult ZefReadWholeFile(XStorage* storage, const char* name, XMemoryStream** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    XStream* file = nullptr;
    ZefResult result = storage->OpenStream(name, kZefOpenRead, &file);
    if (ZefFailed(result))
        return result;
    XStreamStat stat{};
    result = file->Stat(&stat);
    if (ZefFailed(result)) {
        file->Release();
        return result;
    }
    // The size is tested before anything is created, so an oversized file costs no memory.
    XMemoryStream* memory = stat.Size <= XMemoryStream::kMaxSize ? XMemoryStream::Create() : nullptr;
    if (memory == nullptr) {
        file->Release();
        return E_OUTOFMEMORY;
    }
    // This reference is either released on failure or handed to the caller through *out.
    memory->AddRef();
    // The file is read straight into the stream's own block, sized once.
    void* buffer = nullptr;
    uint32_t capacity = 0;
    result = memory->SetSize(stat.Size);
    if (ZefSucceeded(result))
        result = memory->GetBuffer(&buffer, &capacity);
    uint32_t read = 0;
    // An empty file skips the read and needs no buffer; read stays 0 and equals the size.
    if (ZefSucceeded(result) && stat.Size != 0)
        result = buffer != nullptr && capacity >= stat.Size ? file->Read(buffer, uint32_t(stat.Size), &read) : E_FAIL;
    file->Release();
    if (ZefFailed(result) || read != stat.Size) {
        memory->Release();
        return ZefFailed(result) ? result : E_FAIL;
    }
    *out = memory;
    return S_OK;
}
