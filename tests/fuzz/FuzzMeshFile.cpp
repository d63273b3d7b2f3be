/*
 * Turns a fuzz input into the bytes of a mesh file. A sample object graph is serialized to memory
 * once and kept; each input without the tag edits its own copy, so no input affects the next.
 */
#include "tests/fuzz/FuzzMeshFile.h"

#include "tests/engine/resources/MeshTestSupport.h"

#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <cstdlib>
#include <cstring>

namespace {

std::vector<uint8_t> SampleMeshFile()
{
    using namespace meshtest;
    ZefPtr<XGroup> root = New<XGroup>();
    ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
    (void)root->AddChild(ShapeOf(shader.Get(), Triangle(kNormals | kVertexColours).Get(), "plain").Get());
    ZefPtr<XGroup> moved = MovedGroup(root.Get(), "arm", {1.0f, 0.0f, 0.0f});
    (void)moved->AddChild(ShapeOf(shader.Get(), Triangle(kNormals | kConstantColour).Get(), "hand").Get());
    ZefPtr<XGraphSet> set = MeshGraphSet(root.Get(), MoveClips("arm").Get());
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    if (!memory || !writer || ZefFailed(writer->SetStream(memory.Get())) ||
        ZefFailed(writer->WriteReference(set.Get(), nullptr)))
        std::abort();
    writer.Reset();
    void* buffer = nullptr;
    uint32_t capacity = 0;
    (void)memory->GetBuffer(&buffer, &capacity);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Copied up to the stream's size, not the buffer's capacity, before the stream goes.
    return std::vector<uint8_t>(bytes, bytes + memory->GetSize());
}

} // namespace

std::vector<uint8_t> FuzzMeshFileOf(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "MOIK", 4) == 0)
        return std::vector<uint8_t>(data, data + size);
    static const std::vector<uint8_t> sample = SampleMeshFile();
    std::vector<uint8_t> bytes = sample;
    if (size >= 2) {
        // The modulus runs 64 past the end so that some inputs keep the whole file: for 1000
        // bytes, 0x03 0xF2 gives 1010 and cuts nothing.
        const size_t cut = (size_t(data[0]) << 8 | data[1]) % (bytes.size() + 64);
        if (cut < bytes.size())
            bytes.resize(cut);
    }
    // Positions wrap at the size after the cut, and an emptied file is skipped as the modulus
    // would be zero. One or two leftover bytes are ignored.
    for (size_t at = 2; at + 2 < size && !bytes.empty(); at += 3)
        bytes[(size_t(data[at]) << 8 | data[at + 1]) % bytes.size()] = data[at + 2];
    return bytes;
}
