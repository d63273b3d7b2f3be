// libFuzzer target: the binary object file reader on arbitrary bytes (and the compact stream
// reader when the input starts with its first byte, D1). Whatever the input, a load either
// succeeds or fails cleanly; the sanitizers catch anything else.
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/files/XValidatingObjectInputStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    // Bad files are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    if (size != 0)
        memory->Write(data, uint32_t(size), nullptr);
    memory->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XBinaryObjectIn> reader;
    if (size != 0 && data[0] == 0xD1) {
        static const ZefGuid* const kTable[] = {BfShape::sClass.GetGuid(), BfEmpty::sClass.GetGuid(),
                                                BfNode::sClass.GetGuid(), BfAllTypes::sClass.GetGuid(), nullptr};
        XValidatingObjectInputStream* compact = XValidatingObjectInputStream::Create();
        compact->SetClassTable(kTable);
        reader = compact;
    } else {
        reader = XBinaryObjectIn::Create();
    }
    reader->SetStream(memory.Get());
    ZefObjectBase* root = nullptr;
    ZefResult r = reader->ReadReference(&root, nullptr);
    if (ZefFailed(r) && root != nullptr)
        std::abort();
    reader.Reset();
    BfReleaseAll(root);
    return 0;
}
