/*
 * Loads binary object files into object graphs and writes graphs back. A load opens the path,
 * reads it through a block buffer and hands the root to the caller; ZefLoadObject then adds the
 * cycle check. A save goes through memory, so no bytes reach the file writer until the whole graph
 * has been serialised.
 */
#include "engine/runtime/files/ZefObjectFile.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr uint32_t kOpenRead = 0x1;
} // namespace

ZefResult ZefLoadObject(const char* path, ZefObjectBase** out)
{
    ZefResult r = ZefLoadObjectGraph(path, out);
    // The check runs only on a graph that loaded, and its result replaces the load's success code.
    if (ZefSucceeded(r))
        r = ZefRefuseObjectCycle(out, path);
    return r;
}

ZefResult ZefLoadObjectGraph(const char* path, ZefObjectBase** out)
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
    (void)reader->SetStream(buffered.Get()); // a new reader takes any stream
    r = reader->ReadReference(out, nullptr);
    if (ZefFailed(r))
        ZefReportErrorF("ZefLoadObject: ReadObject failed on file '%s'!\n", path);
    // The reader goes before the stream it reads from; file, declared first, is let go last on
    // return.
    reader.Reset();
    buffered.Reset();
    return r;
}

ZefResult ZefRefuseObjectCycle(ZefObjectBase** root, const char* what)
{
    if (root == nullptr || *root == nullptr)
        return S_OK;
    ZefClass* cls = (*root)->GetClass();
    // A root of another class, or one without a class, is accepted without a search for cycles.
    // The test also makes the cast below valid.
    if (cls == nullptr || !cls->IsDerivedFrom(&XContainer::sClass))
        return S_OK;
    auto* container = static_cast<XContainer*>(*root);
    if (!XContainerGraphHasCycle(container))
        return S_OK;
    // Cutting comes first: objects in a cycle hold references to each other, so releasing the root
    // alone would not free them.
    XContainerCutGraph(container);
    (*root)->Release();
    *root = nullptr;
    ZefReportErrorF("The objects of '%.*s' refer to each other in a cycle; the file is refused\n", kZefReportEchoMax,
                    what != nullptr ? what : "");
    return E_FAIL;
}

ZefResult ZefSaveObject(const char* path, ZefObjectBase* root)
{
    if (path == nullptr || *path == 0)
        return E_INVALIDARG;
    // Resolved as loading resolves it, so the file saved is the file that loads by this name.
    const std::string resolved = ZefResolveGivenPath(path);
    // From here path points into resolved, which has to outlive every use of it, the reports
    // included.
    path = resolved.c_str();
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    (void)writer->SetStream(memory.Get()); // a new writer takes any stream
    ZefResult r = writer->WriteReference(root, nullptr);
    if (ZefFailed(r)) {
        ZefReportErrorF("ZefSaveObject: the object graph for '%s' could not be written\n", path);
        return r;
    }
    void* bytes = nullptr;
    uint32_t capacity = 0;
    (void)memory->GetBuffer(&bytes, &capacity); // a memory stream always has its buffer
    // The length saved is the stream's size, not the capacity. The bytes belong to memory, which
    // must live until the save returns.
    uint32_t size = memory->GetSize();

    return ZefSaveFileAtomically(path, bytes, size, "ZefSaveObject");
}
