/*
 * Keeps, for each geometry or data set drawn, its prepared indices and the GL buffer object its
 * data was uploaded to, keyed by the set's address. Prepare must run before ElementBuffer for a
 * set, since it creates the entry that ElementBuffer looks up, while ArrayBuffer makes its own
 * entries. Both draw from client memory at first and upload only once the data is met again in a
 * later Apply. The counter advanced by BeginApply drives that wait and the sweep of unused
 * entries.
 */
#include "engine/render/draw/XOglDrawCache.h"

#include "engine/runtime/described/MField.h"

namespace {

// Entries unused for this many Applies are dropped; the sweep runs every kSweepEvery Applies.
// A frame takes one Apply for each render layer, so this is many seconds of play: a set out of
// view for a moment keeps its buffers.
constexpr uint32_t kUnusedApplies = 8192;
// An entry last used at Apply 1000 survives the sweep at 8192 (7192 unused) and goes at 9216 (8216
// unused).
constexpr uint32_t kSweepEvery = 1024;

} // namespace

void XOglDrawCache::HeldBlock::Hold(MFieldBlock* block)
{
    if (block == Block)
        return;
    // The new reference is taken before the old one is released, in case releasing the old block
    // would free the new one.
    if (block != nullptr)
        block->AddRef();
    Drop();
    Block = block;
}

void XOglDrawCache::HeldBlock::Drop()
{
    if (Block != nullptr)
        Block->Release();
    Block = nullptr;
}

XOglDrawCache::~XOglDrawCache()
{
    ReleaseBuffers();
    // The comparison avoids calling into a manager that is no longer the current one.
    if (m_registeredWith != nullptr && m_registeredWith == XOglApiResourceManager::Peek())
        m_registeredWith->RemoveBufferOwner(this);
    for (auto& [set, entry] : m_elements) {
        entry.Indices.Drop();
        entry.Lengths.Drop();
    }
    for (auto& [set, entry] : m_arrays)
        entry.Data.Drop();
}

// Switching off deletes the buffers but keeps the entries, so after switching on again known data
// is uploaded at its next draw.
void XOglDrawCache::SetBuffersAllowed(bool on)
{
    if (!on && m_allowed)
        ReleaseBuffers();
    m_allowed = on;
}

void XOglDrawCache::BeginApply()
{
    ++m_apply;
    if (m_apply % kSweepEvery == 0)
        DropUnused();
}

// Work is redone only when the shape, sizes or block addresses differ. The entry holds references
// to its blocks, so a freed block's address cannot return as a different block and match by
// accident. The result refers into the entry: a later Prepare of the same set may overwrite it.
const ZefPreparedIndices& XOglDrawCache::Prepare(const void* set, ZefPrimitiveShape shape, MFieldBlock* indices,
                                                 uint32_t indexSize, MFieldBlock* lengths, uint32_t primitives)
{
    ElementEntry& e = m_elements[set];
    e.LastUse = m_apply;
    if (e.Since != 0 && e.Shape == shape && e.IndexSize == indexSize && e.Primitives == primitives &&
        e.Indices.Block == indices && e.Lengths.Block == lengths)
        return e.Prepared;
    e.Shape = shape;
    e.IndexSize = indexSize;
    e.Primitives = primitives;
    e.Indices.Hold(indices);
    e.Lengths.Hold(lengths);
    const ZefVertexNumbers source = {indices != nullptr ? indices->Elements() : nullptr, indexSize};
    const uint32_t indexCount = indices != nullptr ? indices->GetCount() : 0;
    const auto* lengthData = lengths != nullptr ? reinterpret_cast<const uint16_t*>(lengths->Elements()) : nullptr;
    e.Prepared = ZefPrepareIndices(shape, source, indexCount, lengthData, lengths != nullptr ? lengths->GetCount() : 0,
                                   primitives);
    e.Since = m_apply;
    // The buffer name is kept; only its contents are marked stale.
    e.Filled = false;
    ++m_prepareCount;
    return e.Prepared;
}

// A result of 0 means drawing from client memory, and the element binding is then left as it was.
GLuint XOglDrawCache::ElementBuffer(const void* set)
{
    if (!m_allowed)
        return 0;
    auto found = m_elements.find(set);
    if (found == m_elements.end())
        return 0;
    ElementEntry& e = found->second;
    const XOglApi& gl = ZefOgl();
    if (e.Filled) {
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, e.Buffer);
        return e.Buffer;
    }
    // Indices prepared in Apply 10 are uploaded in Apply 11 at the earliest, so data that changes
    // every Apply never costs an upload.
    if (e.Since == m_apply)
        return 0;
    const void* data = nullptr;
    size_t bytes = 0;
    // Strips and fans upload their 32-bit triangle list, other shapes the set's own indices: 300
    // used 2-byte indices make 600 bytes.
    if (e.Shape == ZefPrimitiveShape::TriangleStrips || e.Shape == ZefPrimitiveShape::TriangleFans) {
        data = e.Prepared.Triangles.data();
        bytes = e.Prepared.Triangles.size() * sizeof(uint32_t);
    } else if (e.Indices.Block != nullptr) {
        data = e.Indices.Block->Elements();
        bytes = size_t(e.Prepared.Used) * e.IndexSize;
    }
    if (bytes == 0)
        return 0;
    if (e.Buffer == 0)
        e.Buffer = MakeBuffer();
    if (e.Buffer == 0)
        return 0;
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, e.Buffer);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes), data, GL_STATIC_DRAW_ARB);
    e.Filled = true;
    return e.Buffer;
}

GLuint XOglDrawCache::ArrayBuffer(const void* set, MFieldBlock* block, size_t bytes)
{
    if (!m_allowed || block == nullptr || bytes == 0) {
        BindArray(0);
        return 0;
    }
    ArrayEntry& e = m_arrays[set];
    e.LastUse = m_apply;
    // A different block or length restarts the wait.
    if (e.Data.Block != block || e.Bytes != bytes) {
        e.Data.Hold(block);
        e.Bytes = bytes;
        e.Since = m_apply;
        e.Filled = false;
    }
    if (!e.Filled) {
        if (e.Since == m_apply) {
            BindArray(0);
            return 0;
        }
        if (e.Buffer == 0)
            e.Buffer = MakeBuffer();
        if (e.Buffer == 0) {
            BindArray(0);
            return 0;
        }
        BindArray(e.Buffer);
        ZefOgl().BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes), block->Elements(), GL_STATIC_DRAW_ARB);
        e.Filled = true;
        return e.Buffer;
    }
    BindArray(e.Buffer);
    return e.Buffer;
}

void XOglDrawCache::UnbindArrays()
{
    BindArray(0);
}

void XOglDrawCache::BindArray(GLuint name)
{
    // Array buffer binds must go through here, or m_boundArray no longer matches GL and a needed
    // bind is skipped.
    if (m_boundArray == name)
        return;
    ZefOgl().BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    m_boundArray = name;
}

GLuint XOglDrawCache::MakeBuffer()
{
    const XOglApi& gl = ZefOgl();
    if (gl.GenBuffersARB == nullptr)
        return 0;
    // The manager's ReleaseAll, run while the context is still current, deletes them too.
    XOglApiResourceManager* manager = XOglApiResourceManager::Get();
    if (manager != nullptr && manager != m_registeredWith) {
        manager->AddBufferOwner(this);
        m_registeredWith = manager;
    }
    GLuint name = 0;
    gl.GenBuffersARB(1, &name);
    if (name != 0)
        ++m_bufferCount;
    return name;
}

void XOglDrawCache::DeleteBuffer(GLuint* name, bool* filled)
{
    *filled = false;
    if (*name == 0)
        return;
    // GL drops the binding of a deleted buffer, and may hand out its name again; a stale
    // m_boundArray would make the new buffer seem bound already.
    if (m_boundArray == *name)
        BindArray(0);
    ZefOgl().DeleteBuffersARB(1, name);
    *name = 0;
    --m_bufferCount;
}

void XOglDrawCache::ReleaseBuffers()
{
    // Without buffers no GL call is made.
    if (m_bufferCount == 0)
        return;
    for (auto& [set, entry] : m_elements)
        DeleteBuffer(&entry.Buffer, &entry.Filled);
    for (auto& [set, entry] : m_arrays)
        DeleteBuffer(&entry.Buffer, &entry.Filled);
    m_boundArray = 0;
}

// Only Prepare and ArrayBuffer refresh LastUse; ElementBuffer does not.
void XOglDrawCache::DropUnused()
{
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        if (m_apply - it->second.LastUse <= kUnusedApplies) {
            ++it;
            continue;
        }
        DeleteBuffer(&it->second.Buffer, &it->second.Filled);
        it->second.Indices.Drop();
        it->second.Lengths.Drop();
        it = m_elements.erase(it);
    }
    for (auto it = m_arrays.begin(); it != m_arrays.end();) {
        if (m_apply - it->second.LastUse <= kUnusedApplies) {
            ++it;
            continue;
        }
        DeleteBuffer(&it->second.Buffer, &it->second.Filled);
        it->second.Data.Drop();
        it = m_arrays.erase(it);
    }
}
