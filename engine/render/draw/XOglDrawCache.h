#pragma once
// XOglDrawCache: what the draw action keeps of a set between frames. A geo-set's prepared
// indices (ZefPreparedIndices.h) are worked out at its first draw and again only when its index
// array, its length array, its primitive count or its shape changed; vertex arrays and index
// lists that stay unchanged from one draw to the next go into OpenGL buffer objects, so the
// driver stops copying them from client memory at every draw. Data that changes at every frame
// (trails, text, editing) keeps drawing from client memory.
//
// A change is seen without trusting anyone to report it: an entry holds a reference to the
// storage blocks it was made from. A held block is shared, and a shared block is never written
// (the first writer gets a copy of its own), so while the set still points at the very block the
// entry holds, its data is what the entry was made from.
//
// Entries are found by the set's address. A set destroyed and another made at the same place
// finds the old entry, but not the old blocks, and so makes its own. Entries unused for a long
// while are dropped with their buffers. Every buffer is deleted when the context goes
// (XOglApiResourceManager::ReleaseAll) and made again on demand.
#include "engine/render/draw/ZefPreparedIndices.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/XOglApiResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class MFieldBlock;

class XOglDrawCache : public XOglBufferOwner
{
public:
    // What a geo-set's draw takes: the prepared indices and, once they proved stable, the
    // buffer holding its element list (0 while it comes from client memory).
    struct Elements
    {
        const ZefPreparedIndices* Prepared = nullptr;
        GLuint Buffer = 0;
    };

    XOglDrawCache() = default;
    ~XOglDrawCache() override;
    XOglDrawCache(const XOglDrawCache&) = delete;
    XOglDrawCache& operator=(const XOglDrawCache&) = delete;

    // Buffers are made only while on (the context offers them); off deletes those made.
    void SetBuffersAllowed(bool on);
    // Starts a draw (an Apply); entries long unused go now and then.
    void BeginApply();

    // The prepared indices of the set for its arrays as they are now. indices is the index
    // array's block (null for a set drawn without one) of indexSize-byte entries; lengths the
    // length array's block (null for shapes without lengths).
    const ZefPreparedIndices& Prepare(const void* set, ZefPrimitiveShape shape, MFieldBlock* indices,
                                      uint32_t indexSize, MFieldBlock* lengths, uint32_t primitives);
    // The buffer to draw the set's element list from, with the list the last Prepare gave:
    // its triangle list for strips and fans, its index array otherwise. 0 (client memory) until
    // the set has been drawn unchanged in an earlier Apply. A buffer returned is bound to
    // GL_ELEMENT_ARRAY_BUFFER; the caller binds 0 again after its draw.
    GLuint ElementBuffer(const void* set);
    // The buffer holding the first bytes of a vertex array's block, bound to GL_ARRAY_BUFFER,
    // or 0 (and GL_ARRAY_BUFFER unbound) while the array is new or changed since the last Apply.
    GLuint ArrayBuffer(const void* set, MFieldBlock* block, size_t bytes);
    // Unbinds GL_ARRAY_BUFFER when a buffer is bound, so client pointers mean client memory.
    void UnbindArrays();

    // Deletes every buffer (the context is current); prepared indices stay.
    void ReleaseBuffers() override;
    uint32_t GetBufferCount() const { return m_bufferCount; }
    // How many times indices were prepared (a set's first draw, and each draw after a change).
    uint32_t GetPrepareCount() const { return m_prepareCount; }
    size_t GetEntryCount() const { return m_elements.size() + m_arrays.size(); }

private:
    // A held block reference: AddRef on taking, Release on letting go.
    struct HeldBlock
    {
        MFieldBlock* Block = nullptr;
        void Hold(MFieldBlock* block);
        void Drop();
    };
    struct ElementEntry
    {
        ZefPrimitiveShape Shape = ZefPrimitiveShape::Points;
        uint32_t IndexSize = 0;
        uint32_t Primitives = 0;
        HeldBlock Indices;
        HeldBlock Lengths;
        ZefPreparedIndices Prepared;
        uint32_t Since = 0;   // the Apply that made Prepared
        uint32_t LastUse = 0; // the last Apply that drew it
        GLuint Buffer = 0;
        bool Filled = false;
    };
    struct ArrayEntry
    {
        HeldBlock Data;
        size_t Bytes = 0;
        uint32_t Since = 0;
        uint32_t LastUse = 0;
        GLuint Buffer = 0;
        bool Filled = false;
    };

    GLuint MakeBuffer();
    void DeleteBuffer(GLuint* name, bool* filled);
    void BindArray(GLuint name);
    void DropUnused();

    std::unordered_map<const void*, ElementEntry> m_elements;
    std::unordered_map<const void*, ArrayEntry> m_arrays;
    uint32_t m_apply = 1;
    uint32_t m_bufferCount = 0;
    uint32_t m_prepareCount = 0;
    GLuint m_boundArray = 0;
    bool m_allowed = false;
    // The manager whose ReleaseAll deletes the buffers (not held).
    XOglApiResourceManager* m_registeredWith = nullptr;
};
