#pragma once
// Helpers of the binary object file tests: write a graph to bytes, load bytes back, and find
// the chunks of a file.
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

template <class T> ZefPtr<T> BfMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// What a memory stream holds.
inline Bytes BfBytesOf(XMemoryStream* memory)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(memory->GetBuffer(&buffer, &capacity), S_OK);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    return Bytes(p, p + memory->GetSize());
}

// A memory stream holding bytes, positioned at its start.
inline ZefPtr<XMemoryStream> BfStreamOf(const Bytes& bytes)
{
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    if (!bytes.empty()) {
        EXPECT_EQ(memory->Write(bytes.data(), uint32_t(bytes.size()), nullptr), S_OK);
    }
    EXPECT_EQ(memory->Seek(0, kZefSeekSet, nullptr), S_OK);
    return memory;
}

// Writes a graph through writer into a new memory stream and answers its bytes.
inline Bytes BfWriteWith(XObjectOutputStream* writer, ZefObjectBase* root, ZefResult* result = nullptr)
{
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    EXPECT_EQ(writer->SetStream(memory.Get()), S_OK);
    ZefResult r = writer->WriteReference(root, nullptr);
    if (result != nullptr)
        *result = r;
    return BfBytesOf(memory.Get());
}

inline Bytes BfWrite(ZefObjectBase* root, ZefResult* result = nullptr)
{
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    return BfWriteWith(writer.Get(), root, result);
}

// Loads a file from bytes; *root gets the root with one reference (null on failure).
inline ZefResult BfLoad(const Bytes& bytes, ZefObjectBase** root, XObjectReadListener* listener = nullptr)
{
    ZefPtr<XMemoryStream> memory = BfStreamOf(bytes);
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
    EXPECT_EQ(reader->SetReadListener(listener), S_OK);
    *root = nullptr;
    return reader->ReadReference(root, nullptr);
}

// A stream over a memory stream that is not one itself, so the reader takes the bytes through
// its read-ahead buffer instead of where they lie. Not counted: it lives on the test's stack.
class BfPlainStream final : public XStream
{
public:
    explicit BfPlainStream(XMemoryStream* memory) : m_memory(memory) {}

    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override
    {
        return m_memory->Read(buffer, length, read);
    }
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override
    {
        return m_memory->Write(buffer, length, written);
    }
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* old) override
    {
        return m_memory->Seek(offset, origin, old);
    }
    ZefResult SetSize(uint64_t length) override { return m_memory->SetSize(length); }
    ZefResult Stat(XStreamStat* stat) override { return m_memory->Stat(stat); }

private:
    XMemoryStream* m_memory;
};

// Loads a file from bytes through a stream that is no memory stream.
inline ZefResult BfLoadThroughPlainStream(const Bytes& bytes, ZefObjectBase** root)
{
    ZefPtr<XMemoryStream> memory = BfStreamOf(bytes);
    BfPlainStream plain(memory.Get());
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(&plain), S_OK);
    *root = nullptr;
    ZefResult r = reader->ReadReference(root, nullptr);
    reader.Reset();
    return r;
}

// Where the chunks of a well-formed file start.
struct BfLayout
{
    uint32_t TypeCount = 0;
    uint32_t ObjectCount = 0;
    uint32_t RootIndex = 0;
    size_t Types = 64;
    size_t Guids = 0;
    size_t Schema = 0;
    size_t Strings = 0;
    uint32_t StringCount = 0;
    uint32_t TextSize = 0;
    size_t Offsets = 0;
    size_t Text = 0;
    size_t Objects = 0;
};

inline BfLayout BfParseLayout(const Bytes& b)
{
    BfLayout l;
    l.TypeCount = ZefLoadLe32(&b[24]);
    l.ObjectCount = ZefLoadLe32(&b[28]);
    l.RootIndex = ZefLoadLe32(&b[32]);
    l.Guids = l.Types + 64 * size_t(l.TypeCount);
    l.Schema = l.Guids + 16 + 16 * size_t(ZefLoadLe32(&b[l.Guids + 4]));
    l.Strings = l.Schema + 16 + ZefLoadLe32(&b[l.Schema + 8]);
    l.StringCount = ZefLoadLe32(&b[l.Strings + 4]);
    l.TextSize = ZefLoadLe32(&b[l.Strings + 8]);
    l.Offsets = l.Strings + 12;
    l.Text = l.Offsets + 4 * size_t(l.StringCount);
    l.Objects = l.Text + l.TextSize;
    return l;
}
