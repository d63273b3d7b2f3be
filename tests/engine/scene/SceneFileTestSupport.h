#pragma once
// Saving a scene root to bytes in either stored encoding and loading it back, for the tests
// that take scene objects through files.
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <string>

inline std::string StreamBytes(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : std::string();
}

inline ZefPtr<XMemoryStream> StreamOf(const std::string& bytes)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    EXPECT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), nullptr), S_OK);
    EXPECT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    return stream;
}

inline std::string SaveBinary(ZefObjectBase* root)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
    EXPECT_EQ(writer->WriteReference(root, nullptr), S_OK);
    return StreamBytes(stream.Get());
}

inline std::string SaveXml(ZefObjectBase* root)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
    EXPECT_EQ(writer->SetStream(stream.Get()), S_OK);
    EXPECT_EQ(writer->WriteReference(root, "Root"), S_OK);
    return StreamBytes(stream.Get());
}

// The loaded root as a Root, held (null when it is none); result receives the reader's status.
template <class Root, class Reader> ZefPtr<Root> LoadRoot(const std::string& bytes, ZefResult* result, const char* name)
{
    ZefPtr<XMemoryStream> stream = StreamOf(bytes);
    ZefPtr<Reader> reader(Reader::Create());
    EXPECT_EQ(reader->SetStream(stream.Get()), S_OK);
    ZefObjectBase* root = nullptr;
    *result = reader->ReadReference(&root, name);
    ZefPtr<Root> held;
    if (root != nullptr) {
        held = dynamic_cast<Root*>(root);
        root->Release();
    }
    return held;
}
