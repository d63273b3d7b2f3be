#include "engine/runtime/files/ZefObjectFile.h"

#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/ZefStorage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr uint32_t kOpenRead = 0x1;
} // namespace

ZefResult ZefLoadObject(const char* path, ZefObjectBase** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (path == nullptr)
        return E_POINTER;
    ZefPtr<XStream> file;
    ZefResult r = ZefOpenGivenPath(path, kOpenRead, file.Put());
    if (ZefFailed(r)) {
        if (!ZefOpenFailureReportsSuppressed())
            ZefReportErrorF("ZefLoadObject: failed to open file '%s'!\n", path);
        return r;
    }
    ZefPtr<XBufferedStream> buffered(static_cast<XBufferedStream*>(XBufferedStream::sClass.CreateInstance()));
    ZefPtr<XBinaryObjectIn> reader(static_cast<XBinaryObjectIn*>(XBinaryObjectIn::sClass.CreateInstance()));
    if (!buffered || !reader) {
        ZefReportErrorF("ZefLoadObject: ReadObject failed on file '%s'!\n", path);
        return E_OUTOFMEMORY;
    }
    buffered->SetStream(file.Get());
    reader->SetStream(buffered.Get());
    r = reader->ReadReference(out, nullptr);
    if (ZefFailed(r))
        ZefReportErrorF("ZefLoadObject: ReadObject failed on file '%s'!\n", path);
    reader.Reset();
    buffered.Reset();
    return r;
}

ZefResult ZefSaveObject(const char* path, ZefObjectBase* root)
{
    if (path == nullptr || *path == 0)
        return E_INVALIDARG;
    // Resolved as loading resolves it, so the file saved is the file that loads by this name.
    const std::string resolved = ZefResolveGivenPath(path);
    path = resolved.c_str();
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    writer->SetStream(memory.Get());
    ZefResult r = writer->WriteReference(root, nullptr);
    if (ZefFailed(r)) {
        ZefReportErrorF("ZefSaveObject: the object graph for '%s' could not be written\n", path);
        return r;
    }
    void* bytes = nullptr;
    uint32_t capacity = 0;
    memory->GetBuffer(&bytes, &capacity);
    uint32_t size = memory->GetSize();

    // A name of our own next to the target, so the rename stays within one file system.
    static std::atomic<unsigned> sSerial{0};
    std::string temporary =
        std::string(path) + "." + std::to_string(PlatProcessId()) + "." + std::to_string(sSerial.fetch_add(1)) + ".tmp";
    PlatFile file;
    if (!file.CreateNew(temporary.c_str())) {
        ZefReportErrorF("ZefSaveObject: cannot create '%s': %s\n", temporary.c_str(), std::strerror(errno));
        return ZEF_E_OPENFAILED;
    }
    bool ok = file.WriteAll(bytes, size) && file.Sync();
    int error = errno;
    if (!file.Close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !PlatRenameFile(temporary.c_str(), path)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        PlatRemoveFile(temporary.c_str());
        ZefReportErrorF("ZefSaveObject: writing '%s' failed: %s\n", path, std::strerror(error));
        return E_FAIL;
    }
    return S_OK;
}
