#pragma once
// Array fields. An array field's slot in the object is one pointer to a shared, copy-on-write
// storage block: copying a container shares its blocks and the first writer makes its own
// copy. Blocks are counted and used on the main thread only.
//
//   class XFoo : public XContainer
//   {
//       MFieldArray<XVector3> m_Positions;     // plain elements
//       MFieldArray<XString> m_Names;          // strings
//       MFieldRefArray<XNode> m_Children;      // counted container references
//   };
//   cls->AddMField(ZEF_MFIELD(XFoo, m_Positions, "Positions", XVT_Vector3f));
//
//   XVector3* p = foo->m_Positions.Edit(10);   // private storage for 10 elements
#include "engine/runtime/described/XField.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class MFieldBlockArena;
struct MFieldBlockChunk;
class XContainer;
class XString;
class XTextStream;
class ZefClass;
class ZefObjectBase;

// What the elements of a block are; each kind has its own shared empty block.
enum class MFieldElementKind : uint8_t
{
    Plain,        // bytes of any value type; not cleared when dropped
    ContainerRef, // counted container references: released when dropped, new ones null
    String,       // XString: new ones empty
    Interface,    // counted object references
};

// The element kind an element value type gives.
MFieldElementKind ZefElementKindOf(const XValueType* type);

class MFieldBlock
{
public:
    // Header size; elements follow, 16-byte aligned.
    static constexpr size_t kHeaderSize = 32;
    // Largest element storage a block may have (outside data never asks for more).
    static constexpr uint64_t kMaxBytes = uint64_t(1) << 28;

    // The shared empty block of a kind (capacity 0, count 0, never freed).
    static MFieldBlock* GetEmpty(MFieldElementKind kind);

    void AddRef()
    {
        if (!m_static)
            ++m_refCount;
    }
    void Release();
    // A new block for n elements (count n); keep carries the elements over. Null when too large.
    // clear false leaves new plain elements as they are (the caller writes every one). With an
    // arena the block is carved from it when it fits (at its exact size).
    MFieldBlock* Reallocate(uint32_t count, uint32_t elementSize, bool keep, bool clear = true,
                            MFieldBlockArena* arena = nullptr);
    // Reallocate, then let go of this block; private reference and string elements are moved.
    MFieldBlock* Grow(uint32_t count, uint32_t elementSize, bool keep, bool clear = true,
                      MFieldBlockArena* arena = nullptr);
    // Count change within the capacity; dropped elements are released, new ones initialised.
    void SetCount(uint32_t count, uint32_t elementSize, bool clear = true);
    MFieldElementKind GetKind() const { return m_kind; }

    bool IsShared() const { return m_static || m_refCount > 1; }
    bool IsSharedEmpty() const { return m_static; }
    // Carved from a load's arena (freed by counting it off its chunk).
    bool IsCarved() const { return m_chunk != nullptr; }
    uint32_t GetRefCount() const { return m_refCount; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    uint16_t GetEditCount() const { return m_editCount; }
    void CountEdit() { ++m_editCount; }
    uint8_t* Elements() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    const uint8_t* Elements() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }

    // Constructs a static empty block (the shared empty blocks only).
    explicit MFieldBlock(MFieldElementKind kind) : m_kind(kind), m_static(true) {}

    // Releases the elements of reference and string blocks; blocks go through Release.
    ~MFieldBlock();

private:
    MFieldBlock(MFieldElementKind kind, uint32_t capacity);
    static MFieldBlock* Allocate(MFieldElementKind kind, uint32_t capacityBytes, MFieldBlockArena* arena);
    void InitElements(uint32_t from, uint32_t to, uint32_t elementSize, bool clear);
    void DropElements(uint32_t from, uint32_t to, uint32_t elementSize);

    uint32_t m_refCount = 0;
    uint32_t m_capacity = 0; // bytes
    uint32_t m_count = 0;
    uint16_t m_editCount = 0;
    [[maybe_unused]] uint16_t m_zero = 0; // keeps the header's layout: always 0
    MFieldElementKind m_kind;
    bool m_static = false;
    friend class MField;
    MFieldBlockChunk* m_chunk = nullptr; // the arena chunk the block lies in, or null: a heap block
};

// Detach flags.
constexpr uint32_t kMFieldDiscard = 0x1;    // the old contents need not be kept
constexpr uint32_t kMFieldAppend = 0x2;     // GetPointer: the count is added to the current one
constexpr uint32_t kMFieldAtLeast = 0x4;    // GetPointer: never fewer than the current count
constexpr uint32_t kMFieldFreeEmpty = 0x8;  // a count of 0 puts the shared empty block back
constexpr uint32_t kMFieldUncleared = 0x10; // new plain elements are not cleared: the caller writes them all

// The field object of an array field.
class MField : public XField
{
public:
    explicit MField(const XFieldDescriptor& descriptor);

    ZefResult Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const override;
    bool Equals(const XContainer* a, const XContainer* b) const override;
    ZefResult SetFromFloats(XContainer* object, uint32_t componentMask, const float* floats) const override;
    ZefResult ToText(XTextStream* stream, const XContainer* object) const override;
    ZefResult Write(XObjectOutputStream* stream, const XContainer* object) const override;
    ZefResult Read(XObjectInputStream* stream, XContainer* object) const override;
    const void* GetConstPointer(const XContainer* object, uint32_t* count = nullptr) const override;
    void* GetPointer(XContainer* object, uint32_t count, uint32_t flags = 0,
                     uint32_t* oldCount = nullptr) const override;
    ZefResult SetFromText(XContainer* object, const char* text) const override;

    MFieldBlock** SlotOf(XContainer* object) const;
    const MFieldBlock* BlockOf(const XContainer* object) const;
    MFieldElementKind GetElementKind() const { return m_elementKind; }

    // Writable storage for count elements in the slot's block (private from now on); null when
    // the size is beyond what a block may hold. A new block is carved from the arena when one is
    // given.
    static void* Detach(MFieldBlock** slot, uint32_t count, uint32_t elementSize, uint32_t flags,
                        MFieldBlockArena* arena = nullptr);
    // Detach for a load filling a new object's arrays: a slot that holds the shared empty block
    // takes a block carved from the arena in one short step; anything else goes through Detach.
    static void* DetachForLoad(MFieldBlock** slot, uint32_t count, uint32_t elementSize, uint32_t flags,
                               MFieldBlockArena* arena);
    // Reference arrays.
    static ZefResult AppendRef(MFieldBlock** slot, ZefObjectBase* object);
    static ZefResult InsertRefs(MFieldBlock** slot, ZefObjectBase* const* objects, uint32_t position, uint32_t n);
    static ZefResult SetRef(MFieldBlock** slot, uint32_t index, ZefObjectBase* object);
    static ZefResult RemoveRange(MFieldBlock** slot, uint32_t position, uint32_t n);
    static bool ContainsKindOf(const MFieldBlock* block, const ZefClass* cls);
    static ZefObjectBase* FindKindOf(const MFieldBlock* block, const ZefClass* cls);
    static ZefResult IndexOf(const MFieldBlock* block, const ZefObjectBase* object, uint32_t* index);
    // The elements as text, ", " between them (plus "\r\n" and the prefix when one is given);
    // " ... " ends the list once maximum elements have been written.
    static ZefResult PrintElements(const XContainer* object, const MField* field, XTextStream* stream, uint32_t maximum,
                                   const char* linePrefix);

private:
    // Sets the elements read that are not of the class the field holds to null (each reported);
    // E_NOINTERFACE when any was.
    ZefResult RefuseStrangers(XContainer** records, uint32_t n) const;

    MFieldElementKind m_elementKind;
};

// The slot of an array field inside a container: one pointer to a block, pointing at the
// shared empty block of its kind from construction on.
class MFieldSlot
{
public:
    explicit MFieldSlot(MFieldElementKind kind) : m_block(MFieldBlock::GetEmpty(kind)) {}
    ~MFieldSlot() { m_block->Release(); }
    MFieldSlot(const MFieldSlot&) = delete;
    MFieldSlot& operator=(const MFieldSlot&) = delete;

    uint32_t GetCount() const { return m_block->GetCount(); }
    MFieldBlock* GetBlock() const { return m_block; }
    MFieldBlock** GetSlot() { return &m_block; }

protected:
    MFieldBlock* m_block;
};
static_assert(sizeof(MFieldSlot) == sizeof(void*));

// Plain elements (numbers, compounds) or XString.
template <class T> class MFieldArray : public MFieldSlot
{
    static_assert(!std::is_pointer_v<T>, "reference arrays are MFieldRefArray or MFieldInterfaceArray");

public:
    MFieldArray() : MFieldSlot(std::is_same_v<T, XString> ? MFieldElementKind::String : MFieldElementKind::Plain) {}
    const T* GetData() const { return reinterpret_cast<const T*>(m_block->Elements()); }
    const T& operator[](uint32_t i) const { return GetData()[i]; }
    // Private storage for count elements; the elements kept unless flags say otherwise.
    T* Edit(uint32_t count, uint32_t flags = 0)
    {
        return static_cast<T*>(MField::Detach(&m_block, count, sizeof(T), flags));
    }
};

// Counted container references (T derives from XContainer).
template <class T> class MFieldRefArray : public MFieldSlot
{
public:
    MFieldRefArray() : MFieldSlot(MFieldElementKind::ContainerRef) {}
    T* const* GetData() const { return reinterpret_cast<T* const*>(m_block->Elements()); }
    T* operator[](uint32_t i) const { return GetData()[i]; }
    ZefResult Append(T* object) { return MField::AppendRef(&m_block, object); }
    ZefResult Set(uint32_t i, T* object) { return MField::SetRef(&m_block, i, object); }
    ZefResult Remove(uint32_t position, uint32_t n = 1) { return MField::RemoveRange(&m_block, position, n); }
};

// Counted references to any engine object.
class MFieldInterfaceArray : public MFieldSlot
{
public:
    MFieldInterfaceArray() : MFieldSlot(MFieldElementKind::Interface) {}
    ZefObjectBase* const* GetData() const { return reinterpret_cast<ZefObjectBase* const*>(m_block->Elements()); }
    ZefObjectBase* operator[](uint32_t i) const { return GetData()[i]; }
    ZefResult Append(ZefObjectBase* object) { return MField::AppendRef(&m_block, object); }
};
