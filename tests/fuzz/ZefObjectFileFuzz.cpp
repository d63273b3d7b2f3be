// libFuzzer target: the binary object file reader on arbitrary bytes (and the compact stream
// reader when the input starts with its first byte, D1). Whatever the input, a load either
// succeeds or fails cleanly; the sanitizers catch anything else. Once the caller has let go of the
// root and the reader, no object may still be held from outside the graph the file made: one that
// is was kept by mistake (a reference the reader took and never gave back) and stops the run.
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XValidatingObjectInputStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory = FuzzInputStream(data, size);
    ZefPtr<XBinaryObjectIn> reader;
    if (size != 0 && data[0] == 0xD1) {
        static const ZefGuid* const kTable[] = {BfShape::sClass.GetGuid(), BfEmpty::sClass.GetGuid(),
                                                BfNode::sClass.GetGuid(), BfAllTypes::sClass.GetGuid(), nullptr};
        XValidatingObjectInputStream* compact = XValidatingObjectInputStream::Create();
        (void)compact->SetClassTable(kTable);
        reader = compact;
    } else {
        reader = XBinaryObjectIn::Create();
    }
    (void)reader->SetStream(memory.Get());
    ZefObjectBase* root = nullptr;
    ZefResult r = reader->ReadReference(&root, nullptr);
    if (ZefFailed(r) && root != nullptr)
        std::abort();
    reader.Reset();
    if (root != nullptr)
        root->Release();
    if (BfHeldFromOutside() != 0)
        std::abort();
    // The cycles a file may make are broken here: they hold their objects only from inside.
    BfReleaseAll(nullptr);
    return 0;
}
