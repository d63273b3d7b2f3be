/*
 * Holds the array fields of described objects as pointers to counted element blocks, which several
 * objects may share until one is written. Copy shares a block; Detach sees to it that a slot has a
 * private block of the wanted size before elements are changed, growing or resizing the old one.
 * The block's kind decides how elements are made, copied and dropped. Read and Write move a count
 * and then the elements between a block and a stream. The calls that add, set or remove references
 * go through the same Detach.
 */
#include "engine/runtime/described/MField.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MFieldBlockArena.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstring>
#include <new>
#include <vector>

// Elements start kHeaderSize bytes into the storage, so a larger block object would overlap them.
static_assert(sizeof(MFieldBlock) <= MFieldBlock::kHeaderSize);
// Strings and references share one element size: SetCount and Reallocate replace the caller's size
// with a pointer's, and Grow moves strings as raw pointers.
static_assert(sizeof(XString) == sizeof(void*));

namespace {

// There is one empty block for each kind, because Detach reads the kind from the block to choose
// how new elements are made.
MFieldBlock g_emptyPlain(MFieldElementKind::Plain);
MFieldBlock g_emptyContainerRef(MFieldElementKind::ContainerRef);
MFieldBlock g_emptyString(MFieldElementKind::String);
MFieldBlock g_emptyInterface(MFieldElementKind::Interface);

bool IsReferenceKind(MFieldElementKind kind)
{
    return kind == MFieldElementKind::ContainerRef || kind == MFieldElementKind::Interface;
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    // Stops at 0x80000000: one more shift would give 0 and the loop would never end. An n of 0
    // gives 1, and 5 gives 8.
    uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

} // namespace

MFieldElementKind ZefElementKindOf(const XValueType* type)
{
    // A null type is looked up as code 0. The kind settles ownership: Plain elements are only
    // bytes, while the others are constructed, counted or released one by one.
    switch (type != nullptr ? type->GetCode() : 0) {
    case kVT_Container:
        return MFieldElementKind::ContainerRef;
    case kVT_String:
        return MFieldElementKind::String;
    case kVT_Interface:
        return MFieldElementKind::Interface;
    default:
        return MFieldElementKind::Plain;
    }
}

// ---------------------------------------------------------------------------------------------
// Blocks.

MFieldBlock* MFieldBlock::GetEmpty(MFieldElementKind kind)
{
    switch (kind) {
    case MFieldElementKind::ContainerRef:
        return &g_emptyContainerRef;
    case MFieldElementKind::String:
        return &g_emptyString;
    case MFieldElementKind::Interface:
        return &g_emptyInterface;
    default:
        return &g_emptyPlain;
    }
}

MFieldBlock::MFieldBlock(MFieldElementKind kind, uint32_t capacity) : m_capacity(capacity), m_kind(kind) {}

MFieldBlock::~MFieldBlock()
{
    uint32_t size = m_kind == MFieldElementKind::Plain ? 1 : uint32_t(sizeof(void*));
    if (m_kind != MFieldElementKind::Plain)
        DropElements(0, m_count, size);
}

MFieldBlock* MFieldBlock::Allocate(MFieldElementKind kind, uint32_t capacityBytes, MFieldBlockArena* arena)
{
    // The storage comes from the arena when Carve gives some, else from the heap. The chunk is
    // kept in the block because Release goes by it to choose how the storage is given back.
    MFieldBlockChunk* chunk = nullptr;
    void* storage = arena != nullptr ? arena->Carve(kHeaderSize + capacityBytes, &chunk) : nullptr;
    if (storage == nullptr)
        storage = ZefAllocAligned(kHeaderSize + capacityBytes, 16);
    MFieldBlock* block = new (storage) MFieldBlock(kind, capacityBytes);
    block->m_chunk = chunk;
    return block;
}

void MFieldBlock::Release()
{
    if (m_static || m_refCount == 0)
        return;
    if (--m_refCount == 0) {
        // Chunk and size are read before the destructor ends the object; afterwards its members
        // may no longer be used.
        MFieldBlockChunk* chunk = m_chunk;
        size_t bytes = kHeaderSize + m_capacity;
        this->~MFieldBlock();
        if (chunk != nullptr)
            MFieldBlockArena::ReleaseCarved(chunk, this, bytes);
        else
            ZefFree(this);
    }
}

// Readies the elements from "from" up to, but not including, "to". They must hold nothing yet,
// since old contents are overwritten without a release. Pass clear as false only when the caller
// writes every plain element: a reference left unset would later be released as if it were an
// object.
void MFieldBlock::InitElements(uint32_t from, uint32_t to, uint32_t elementSize, bool clear)
{
    if (from >= to)
        return;
    uint8_t* e = Elements();
    switch (m_kind) {
    case MFieldElementKind::String:
        for (uint32_t i = from; i < to; ++i)
            new (e + size_t(i) * sizeof(XString)) XString();
        break;
    default:
        // Plain elements are cleared too, so no stale bytes ever reach a file or a checksum;
        // only a caller that writes every new one (a read, which clears them when it fails)
        // leaves them.
        if (clear)
            std::memset(e + size_t(from) * elementSize, 0, size_t(to - from) * elementSize);
        break;
    }
}

// Lets go of elements without changing m_count, which is the caller's task. Strings are left
// destroyed, so they must be constructed again or overwritten whole before use; references are
// left null.
void MFieldBlock::DropElements(uint32_t from, uint32_t to, uint32_t)
{
    if (from >= to)
        return;
    uint8_t* e = Elements();
    if (m_kind == MFieldElementKind::String) {
        XString* s = reinterpret_cast<XString*>(e);
        for (uint32_t i = from; i < to; ++i)
            s[i].~XString();
    } else if (IsReferenceKind(m_kind)) {
        ZefObjectBase** r = reinterpret_cast<ZefObjectBase**>(e);
        for (uint32_t i = from; i < to; ++i) {
            ZefObjectBase* o = r[i];
            r[i] = nullptr;
            if (o != nullptr)
                o->Release();
        }
    }
}

// Builds a second block and leaves this one as it was; Grow releases the old one. With keep,
// strings are copied and references gain a count, since both blocks then hold them. Null means a
// zero element size or more than kMaxBytes.
MFieldBlock* MFieldBlock::Reallocate(uint32_t count, uint32_t elementSize, bool keep, bool clear,
                                     MFieldBlockArena* arena)
{
    if (m_kind != MFieldElementKind::Plain)
        elementSize = uint32_t(sizeof(void*));
    if (elementSize == 0 || uint64_t(count) * elementSize > kMaxBytes)
        return nullptr;
    // A private plain block that has storage and grows to 5 elements of 4 bytes on the heap gets
    // room for 8, so 32 bytes, while its count is 5. Going on to 6 then fits without a new block.
    uint32_t capacityElements = count;
    // A block that grows step by step doubles; a carved one is filled once, at its size.
    if (m_kind == MFieldElementKind::Plain && m_capacity != 0 && !IsShared() && arena == nullptr)
        capacityElements = NextPowerOfTwo(count);
    if (uint64_t(capacityElements) * elementSize > kMaxBytes)
        capacityElements = count;
    MFieldBlock* block = Allocate(m_kind, capacityElements * elementSize, arena);
    block->m_count = count;
    uint32_t kept = 0;
    if (keep) {
        kept = m_count < count ? m_count : count;
        if (m_kind == MFieldElementKind::Plain) {
            uint64_t oldBytes = uint64_t(m_count) * elementSize;
            uint64_t newBytes = uint64_t(count) * elementSize;
            uint64_t bytes = oldBytes < newBytes ? oldBytes : newBytes;
            if (bytes > m_capacity)
                bytes = m_capacity;
            std::memcpy(block->Elements(), Elements(), size_t(bytes));
        } else if (m_kind == MFieldElementKind::String) {
            const XString* from = reinterpret_cast<const XString*>(Elements());
            for (uint32_t i = 0; i < kept; ++i)
                new (block->Elements() + size_t(i) * sizeof(XString)) XString(from[i]);
        } else {
            ZefObjectBase* const* from = reinterpret_cast<ZefObjectBase* const*>(Elements());
            ZefObjectBase** to = reinterpret_cast<ZefObjectBase**>(block->Elements());
            for (uint32_t i = 0; i < kept; ++i) {
                to[i] = from[i];
                if (to[i] != nullptr)
                    to[i]->AddRef();
            }
        }
    }
    block->InitElements(kept, count, elementSize, clear);
    return block;
}

// Gives up the caller's reference on this block, even if others still share it, and hands back a
// block whose first reference the caller must add. On null nothing is released and the old block
// stays in use.
MFieldBlock* MFieldBlock::Grow(uint32_t count, uint32_t elementSize, bool keep, bool clear, MFieldBlockArena* arena)
{
    MFieldBlock* block = nullptr;
    if (keep && m_kind != MFieldElementKind::Plain && !IsShared()) {
        // Private references and strings move over without touching their counts.
        block = Reallocate(count, elementSize, false, true, arena);
        if (block == nullptr)
            return nullptr;
        uint32_t moved = m_count < count ? m_count : count;
        block->DropElements(0, moved, elementSize); // nothing held yet: empty strings, nulls
        // From here both blocks hold the same pointers, so the old block's m_count must shrink
        // before Release, or they would be dropped twice. Growing from 3 to 5 moves three over and
        // leaves m_count at 0, so the destructor drops nothing.
        std::memcpy(block->Elements(), Elements(), size_t(moved) * sizeof(void*));
        // What stays behind is either moved or must go with this block.
        std::memmove(Elements(), Elements() + size_t(moved) * sizeof(void*), size_t(m_count - moved) * sizeof(void*));
        m_count -= moved;
    } else {
        block = Reallocate(count, elementSize, keep, clear, arena);
        if (block == nullptr)
            return nullptr;
    }
    Release();
    return block;
}

// Works in place: the block must be private and its capacity must already cover count, as Detach
// makes sure. A smaller count drops the tail but keeps the storage.
void MFieldBlock::SetCount(uint32_t count, uint32_t elementSize, bool clear)
{
    if (m_kind != MFieldElementKind::Plain)
        elementSize = uint32_t(sizeof(void*));
    if (count < m_count)
        DropElements(count, m_count, elementSize);
    else
        InitElements(m_count, count, elementSize, clear);
    m_count = count;
}

// ---------------------------------------------------------------------------------------------
// The field object.

MField::MField(const XFieldDescriptor& descriptor)
    : XField(descriptor, XFieldKind::Array), m_elementKind(ZefElementKindOf(descriptor.Type))
{
    m_flags |= kFieldArray;
}

MFieldBlock** MField::SlotOf(XContainer* object) const
{
    // The object's value storage holds one block pointer. Copy, Equals, Read and Write follow it
    // without a null check, so a slot must hold a block at all times.
    return reinterpret_cast<MFieldBlock**>(ValueAt(object));
}

const MFieldBlock* MField::BlockOf(const XContainer* object) const
{
    return *reinterpret_cast<MFieldBlock* const*>(ValueAt(object));
}

// Returns count elements for writing, or null with the slot unchanged when there is no block, the
// element size is zero or the bytes pass kMaxBytes. Old elements up to the smaller count are kept
// unless a new block is made under kMFieldDiscard. Pointers taken earlier may be dead afterwards,
// as the old block can be freed.
void* MField::Detach(MFieldBlock** slot, uint32_t count, uint32_t elementSize, uint32_t flags, MFieldBlockArena* arena)
{
    if (slot == nullptr || *slot == nullptr)
        return nullptr;
    MFieldBlock* block = *slot;
    uint32_t size = block->GetKind() == MFieldElementKind::Plain ? elementSize : uint32_t(sizeof(void*));
    if (size == 0 || uint64_t(count) * size > MFieldBlock::kMaxBytes)
        return nullptr;
    // Nothing to write into: the shared empty block serves (and is never touched, it is shared
    // by every thread).
    if (count == 0 && block->IsSharedEmpty())
        return block->Elements();
    // A field that holds the shared empty block (as every array of a new object does) takes a
    // new block of its own: nothing to keep, nothing to let go.
    if (block->IsSharedEmpty()) {
        MFieldBlock* fresh = MFieldBlock::Allocate(block->GetKind(), count * size, arena);
        fresh->m_count = count;
        fresh->InitElements(0, count, size, (flags & kMFieldUncleared) == 0);
        fresh->m_refCount = 1;
        fresh->m_editCount = 1;
        *slot = fresh;
        return fresh->Elements();
    }
    // A shared block is replaced even when the count stays the same, so that a write does not show
    // in its other holders.
    if (block->IsShared() || block->GetCapacity() < uint64_t(count) * size) {
        MFieldBlock* grown =
            block->Grow(count, size, (flags & kMFieldDiscard) == 0, (flags & kMFieldUncleared) == 0, arena);
        if (grown == nullptr)
            return nullptr;
        grown->AddRef();
        *slot = grown;
    } else {
        // kMFieldDiscard has no effect on this path: a private block that is big enough keeps its
        // old elements up to count, so a caller must not expect cleared ones.
        block->SetCount(count, size, (flags & kMFieldUncleared) == 0);
        if (count == 0 && (flags & kMFieldFreeEmpty) != 0) {
            // The kind is read before Release, which may free the block.
            MFieldElementKind kind = block->GetKind();
            block->Release();
            *slot = MFieldBlock::GetEmpty(kind);
        }
    }
    (*slot)->CountEdit();
    return (*slot)->Elements();
}

// Does what Detach does, with a short way for loading: a slot still on the shared empty block
// takes a new one straight from the arena, at its exact size. Every other case, also a Carve that
// gives nothing, goes on to Detach. The slot must not be null here, as it is read first.
void* MField::DetachForLoad(MFieldBlock** slot, uint32_t count, uint32_t elementSize, uint32_t flags,
                            MFieldBlockArena* arena)
{
    MFieldBlock* block = *slot;
    if (arena != nullptr && count != 0 && block != nullptr && block->IsSharedEmpty()) {
        const MFieldElementKind kind = block->GetKind();
        const uint32_t size = kind == MFieldElementKind::Plain ? elementSize : uint32_t(sizeof(void*));
        const uint64_t bytes = uint64_t(count) * size;
        MFieldBlockChunk* chunk = nullptr;
        void* storage = size != 0 && bytes <= MFieldBlock::kMaxBytes
                            ? arena->Carve(MFieldBlock::kHeaderSize + size_t(bytes), &chunk)
                            : nullptr;
        if (storage != nullptr) {
            // As Detach makes a new block for the shared empty one.
            MFieldBlock* fresh = new (storage) MFieldBlock(kind, uint32_t(bytes));
            fresh->m_chunk = chunk;
            fresh->m_count = count;
            if (kind != MFieldElementKind::Plain || (flags & kMFieldUncleared) == 0)
                fresh->InitElements(0, count, size, (flags & kMFieldUncleared) == 0);
            fresh->m_refCount = 1;
            fresh->m_editCount = 1;
            *slot = fresh;
            return fresh->Elements();
        }
    }
    return Detach(slot, count, elementSize, flags, arena);
}

ZefResult MField::Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const
{
    if (destination == nullptr || source == nullptr)
        return E_POINTER;
    const MField* from = sourceField != nullptr ? static_cast<const MField*>(sourceField) : this;
    MFieldBlock* shared = const_cast<MFieldBlock*>(from->BlockOf(source));
    MFieldBlock** slot = SlotOf(destination);
    // The new reference is taken before the old block is released: when destination and source are
    // the same object, releasing first could free the block that is about to be stored.
    shared->AddRef();
    (*slot)->Release();
    *slot = shared;
    return S_OK;
}

bool MField::Equals(const XContainer* a, const XContainer* b) const
{
    if (a == nullptr || b == nullptr)
        return false;
    const MFieldBlock* x = BlockOf(a);
    const MFieldBlock* y = BlockOf(b);
    if (x->GetCount() != y->GetCount())
        return false;
    // References are compared by address, not by what their objects hold.
    size_t size = m_elementKind == MFieldElementKind::Plain ? m_type->GetSize() : sizeof(void*);
    return std::memcmp(x->Elements(), y->Elements(), size * x->GetCount()) == 0;
}

ZefResult MField::SetFromFloats(XContainer*, uint32_t, const float*) const
{
    return E_NOTIMPL;
}
ZefResult MField::SetFromText(XContainer*, const char*) const
{
    return E_NOTIMPL;
}

ZefResult MField::ToText(XTextStream* stream, const XContainer* object) const
{
    if (stream == nullptr)
        return E_POINTER;
    *stream << m_type->GetName();
    if (object == nullptr) {
        *stream << "[0] { }";
        return S_OK;
    }
    const MFieldBlock* block = BlockOf(object);
    *stream << "[" << block->GetCount() << "] { ";
    // A listing for people: an element it cannot print is left out.
    (void)PrintElements(object, this, stream, 0xFFFFFFFFu, nullptr);
    *stream << " }";
    return S_OK;
}

// With maximum 2, five elements a to e print as "a, b ... "; a linePrefix also starts a new line
// after each comma. Primitive types print straight into the stream, others go through a string.
ZefResult MField::PrintElements(const XContainer* object, const MField* field, XTextStream* stream, uint32_t maximum,
                                const char* linePrefix)
{
    if (object == nullptr || field == nullptr || stream == nullptr)
        return E_POINTER;
    const XValueType* type = field->GetValueType();
    const MFieldBlock* block = field->BlockOf(object);
    uint32_t size = type->GetSize();
    for (uint32_t i = 0; i < block->GetCount(); ++i) {
        if (i >= maximum) {
            *stream << " ... ";
            break;
        }
        if (i != 0) {
            *stream << ", ";
            if (linePrefix != nullptr)
                *stream << "\r\n" << linePrefix;
        }
        const uint8_t* element = block->Elements() + size_t(i) * size;
        if (type->IsPrimitive())
            (void)type->Print(stream, element, nullptr);
        else {
            XString text;
            (void)type->ToString(&text, element, 0, 0);
            *stream << text.GetText();
        }
    }
    return S_OK;
}

ZefResult MField::Write(XObjectOutputStream* stream, const XContainer* object) const
{
    if (stream == nullptr || object == nullptr)
        return E_POINTER;
    // The count goes first, since Read asks for it before anything else and sizes the block by it.
    // An empty array of anything but bytes stores nothing more.
    const MFieldBlock* block = BlockOf(object);
    uint32_t count = block->GetCount();
    const ZefResult counted = stream->WriteCount(count, m_name);
    if (ZefFailed(counted))
        return counted;
    // Bytes go as one block, also an empty one: the XML archive then holds the block of
    // length 0 that readers of the text expect.
    if (m_type->GetSize() == 1)
        return stream->WriteBinary(block->Elements(), count, m_name);
    if (count == 0)
        return S_OK;
    return m_type->Write(stream, block->Elements(), m_name, count, nullptr);
}

ZefResult MField::Read(XObjectInputStream* stream, XContainer* object) const
{
    if (stream == nullptr)
        return E_POINTER;
    uint32_t n = 0;
    ZefResult counted = stream->ReadCount(&n, m_name);
    if (ZefFailed(counted))
        return counted;
    uint32_t size = m_type->GetSize();
    if (n == 0) {
        // An empty byte block is taken too (nothing in the binary file), so the XML reader does
        // not report it as a field nobody read. The array stays as it was.
        if (size == 1)
            (void)stream->ReadBinary(nullptr, 0, m_name); // only marks the field as read
        return S_OK;
    }
    // The count came from outside: never allocate beyond what a block may hold.
    if (size == 0 || uint64_t(n) * size > MFieldBlock::kMaxBytes) {
        ZefReportErrorF("MField: stored count %u of '%s' is out of range\n", n, m_name);
        return E_FAIL;
    }
    void* elements = nullptr;
    // New plain elements from a stream that holds values as bytes are not cleared before the
    // read writes them all; they are when it fails. Other streams may fill only some.
    bool uncleared = false;
    // For a null object or an obsolete field, elements stays null; the read below is still called
    // with it rather than skipped.
    if (object != nullptr && !IsObsolete()) {
        MFieldBlock** slot = SlotOf(object);
        // A private block of the right size is filled in place. Detach would have counted the
        // edit, so this shortcut does it itself.
        if (!(*slot)->IsShared() && (*slot)->GetCount() == n) {
            (*slot)->CountEdit();
            elements = (*slot)->Elements();
        } else {
            uncleared = m_elementKind == MFieldElementKind::Plain && stream->HoldsValuesAsBytes();
            elements =
                Detach(slot, n, size, kMFieldDiscard | (uncleared ? kMFieldUncleared : 0), stream->GetBlockArena());
        }
        if (elements == nullptr)
            return E_OUTOFMEMORY;
    }
    ZefResult r =
        size == 1 ? stream->ReadBinary(elements, n, m_name) : m_type->Read(stream, elements, m_name, n, nullptr);
    if (ZefFailed(r) && uncleared)
        std::memset(elements, 0, size_t(n) * size);
    if (size == 1)
        return r;
    // Only container references are checked here; interface elements stay as the type's read left
    // them.
    if (ZefSucceeded(r) && elements != nullptr && m_elementKind == MFieldElementKind::ContainerRef)
        r = RefuseStrangers(static_cast<XContainer**>(elements), n);
    return r;
}

ZefResult MField::RefuseStrangers(XContainer** records, uint32_t n) const
{
    // Every element must be of the class the field holds, as a single reference must: a record
    // of another class would be taken for one of the list's class. It is reported and set to
    // null, as a stored null element reads.
    ZefResult result = S_OK;
    // The loop goes on after a refusal: if elements 1 and 3 of four are refused, both become null
    // and the others stay loaded, though the result is E_NOINTERFACE.
    for (uint32_t i = 0; i < n; ++i) {
        if (AcceptsReference(records[i]))
            continue;
        records[i]->Release();
        records[i] = nullptr;
        result = E_NOINTERFACE;
    }
    return result;
}

const void* MField::GetConstPointer(const XContainer* object, uint32_t* count) const
{
    if (object == nullptr) {
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    // The pointer belongs to the block and carries no reference; a later change of this array may
    // free it. An empty array still gives a pointer, with count 0, so null means only a null
    // object.
    const MFieldBlock* block = BlockOf(object);
    if (count != nullptr)
        *count = block->GetCount();
    return block->Elements();
}

void* MField::GetPointer(XContainer* object, uint32_t count, uint32_t flags, uint32_t* oldCount) const
{
    if (object == nullptr)
        return nullptr;
    MFieldBlock** slot = SlotOf(object);
    uint32_t current = (*slot)->GetCount();
    if (oldCount != nullptr)
        *oldCount = current;
    // Added in 64 bits so that the sum cannot wrap: a current 3 and count 2 give 5 under
    // kMFieldAppend. With kMFieldAtLeast alone, a current 10 and count 4 stay at 10.
    uint64_t wanted = (flags & kMFieldAppend) != 0 ? uint64_t(current) + count : count;
    if ((flags & kMFieldAtLeast) != 0 && wanted < current)
        wanted = current;
    if (wanted > 0xFFFFFFFFu)
        return nullptr;
    if (!(*slot)->IsShared() && (*slot)->GetCount() == wanted) {
        (*slot)->CountEdit();
        return (*slot)->Elements();
    }
    return Detach(slot, uint32_t(wanted), m_type->GetSize(), flags);
}

// ---------------------------------------------------------------------------------------------
// Reference arrays.

ZefResult MField::AppendRef(MFieldBlock** slot, ZefObjectBase* object)
{
    if (slot == nullptr || *slot == nullptr)
        return E_POINTER;
    // Detach leaves the new last element null, so it can be set without releasing anything. The
    // array takes a reference of its own; the caller keeps the one it has.
    uint32_t count = (*slot)->GetCount();
    ZefObjectBase** e = static_cast<ZefObjectBase**>(Detach(slot, count + 1, sizeof(void*), 0));
    if (e == nullptr)
        return E_OUTOFMEMORY;
    if (object != nullptr)
        object->AddRef();
    e[count] = object;
    return S_OK;
}

ZefResult MField::InsertRefs(MFieldBlock** slot, ZefObjectBase* const* objects, uint32_t position, uint32_t n)
{
    if (slot == nullptr || *slot == nullptr || (objects == nullptr && n != 0))
        return E_POINTER;
    uint32_t count = (*slot)->GetCount();
    if (position > count)
        return E_INVALIDARG;
    if (n == 0)
        return S_OK;
    ZefObjectBase** e = static_cast<ZefObjectBase**>(Detach(slot, count + n, sizeof(void*), 0));
    if (e == nullptr)
        return E_OUTOFMEMORY;
    // The new tail is null; the moved elements keep their references.
    std::memmove(e + position + n, e + position, size_t(count - position) * sizeof(void*));
    // Inserting two at 1 into [A, B, C] has by now made [A, B, C, B, C]. Positions 1 and 2 are
    // stale copies whose references moved along, so they are overwritten without a release.
    for (uint32_t i = 0; i < n; ++i) {
        e[position + i] = objects[i];
        if (objects[i] != nullptr)
            objects[i]->AddRef();
    }
    return S_OK;
}

ZefResult MField::SetRef(MFieldBlock** slot, uint32_t index, ZefObjectBase* object)
{
    if (slot == nullptr || *slot == nullptr)
        return E_POINTER;
    uint32_t count = (*slot)->GetCount();
    if (index >= count)
        return E_INVALIDARG;
    // The count does not change; Detach is called to part from a shared block, so other holders
    // keep the old element.
    ZefObjectBase** e = static_cast<ZefObjectBase**>(Detach(slot, count, sizeof(void*), 0));
    if (e == nullptr)
        return E_OUTOFMEMORY;
    ZefReplaceRef(e[index], object);
    return S_OK;
}

ZefResult MField::RemoveRange(MFieldBlock** slot, uint32_t position, uint32_t n)
{
    if (slot == nullptr || *slot == nullptr)
        return E_POINTER;
    if (n == 0)
        return S_OK;
    uint32_t count = (*slot)->GetCount();
    if (position > count || n > count - position)
        return E_INVALIDARG;
    // The block must be private first: the references collected below have to be this array's own,
    // as the last loop releases them.
    ZefObjectBase** e = static_cast<ZefObjectBase**>(Detach(slot, count, sizeof(void*), 0));
    if (e == nullptr)
        return E_OUTOFMEMORY;
    // Release after the array is consistent again: a release may run code that looks at it.
    std::vector<ZefObjectBase*> removed(e + position, e + position + n);
    // Taking two at 1 from [A, B, C, D] gives [A, D, C, D]. The tail is then set to null so that
    // SetCount releases neither C, which is held in removed, nor D, which now sits at 1.
    std::memmove(e + position, e + position + n, size_t(count - position - n) * sizeof(void*));
    for (uint32_t i = count - n; i < count; ++i)
        e[i] = nullptr;
    (*slot)->SetCount(count - n, sizeof(void*));
    for (ZefObjectBase* o : removed)
        if (o != nullptr)
            o->Release();
    return S_OK;
}

bool MField::ContainsKindOf(const MFieldBlock* block, const ZefClass* cls)
{
    return FindKindOf(block, cls) != nullptr;
}

ZefObjectBase* MField::FindKindOf(const MFieldBlock* block, const ZefClass* cls)
{
    if (block == nullptr || cls == nullptr || !IsReferenceKind(block->GetKind()))
        return nullptr;
    ZefObjectBase* const* e = reinterpret_cast<ZefObjectBase* const*>(block->Elements());
    // Null elements and objects without a class are passed over. The first match in array order
    // comes back without an added reference, so a caller that keeps it must take one.
    for (uint32_t i = 0; i < block->GetCount(); ++i) {
        if (e[i] == nullptr)
            continue;
        ZefClass* c = e[i]->GetClass();
        if (c != nullptr && c->IsDerivedFrom(cls))
            return e[i];
    }
    return nullptr;
}

// Compares addresses only, so a null object finds the first null element. When nothing matches,
// the result is E_FAIL and index is left untouched.
ZefResult MField::IndexOf(const MFieldBlock* block, const ZefObjectBase* object, uint32_t* index)
{
    if (block == nullptr || !IsReferenceKind(block->GetKind()))
        return E_FAIL;
    ZefObjectBase* const* e = reinterpret_cast<ZefObjectBase* const*>(block->Elements());
    for (uint32_t i = 0; i < block->GetCount(); ++i) {
        if (e[i] == object) {
            if (index != nullptr)
                *index = i;
            return S_OK;
        }
    }
    return E_FAIL;
}
