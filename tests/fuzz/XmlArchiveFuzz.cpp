// Feeds arbitrary bytes to the XML archive reader: every input must be read or refused, with no
// crash, leak or out-of-bounds access.
#include "tests/engine/runtime/files/XmlArchiveTestContainers.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
void Quiet(const char*, void*) {}

bool SetUpOnce()
{
    // A fuzz run feeds the readers; their status is not what it checks.
    (void)ZefRegisterPendingClasses();
    // Refusals report once each; thousands per second would drown the fuzzer's own output.
    ZefSetErrorReportHook(&Quiet, nullptr);
    // Make the class schemas before the first input, so every run does the same work.
    ZefPtr<ZefObjectBase> warm(XmlAllTypes::sClass.CreateInstance());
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
    (void)stream->Write(data, uint32_t(size), nullptr);
    (void)stream->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
    (void)reader->SetStream(stream.Get());
    ZefObjectBase* root = nullptr;
    (void)reader->ReadReference(&root, "Root");
    // Links may form cycles: cut them so that everything the input made is freed.
    std::vector<XContainer*> objects;
    for (uint32_t i = 0; i < reader->GetObjectCount(); ++i)
        objects.push_back(reader->GetObject(i));
    XmlUnlinkAll(objects.data(), uint32_t(objects.size()));
    if (root != nullptr)
        root->Release();
    return 0;
}
