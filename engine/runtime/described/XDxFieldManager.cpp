/*
 * Keeps values for objects in byte blocks that are allocated on the first store and grow only as
 * far as the highest field stored. A field's Set and Get go through its manager's Store and Load,
 * which find the block by the index in the object's flags and confirm it by the owner in the
 * table. One recursive lock guards the field list and the block table; references that Set
 * replaces are released after Store has let it go. Field offsets do not move, so existing blocks
 * stay valid when fields are added.
 */
#include "engine/runtime/described/XDxFieldManager.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

ZEF_IMPLEMENT_CLASS(XDxFieldManager, ZefNoParent, .Kind = kZefKindSingleton)

namespace {

XDxFieldManager* g_manager = nullptr;

ZefObjectBase* ReturnManager()
{
    return g_manager;
}

void FreeBlockHook(ZefObjectBase* object)
{
    if (g_manager != nullptr)
        g_manager->FreeBlock(object);
}

} // namespace

// ---------------------------------------------------------------------------------------------

XDxField::XDxField(XDxFieldManager* manager, const char* name, uint16_t index, uint16_t offset, const XValueType* type)
    : m_name(name), m_index(index), m_offset(offset), m_type(type), m_manager(manager)
{
}

bool XDxField::IsInterface() const
{
    return m_type->GetCode() == kVT_Interface;
}

uint32_t XDxField::GetSize() const
{
    if (m_type->GetCode() == kVT_Boolean)
        return 1;
    return IsInterface() ? uint32_t(sizeof(void*)) : 4;
}

// An unset source reads as 0 and that 0 is stored, so the destination gets a block reaching this
// field and no longer counts as unset.
ZefResult XDxField::CopyValue(ZefObjectBase* destination, ZefObjectBase* source)
{
    return Set(destination, Get(source));
}

bool XDxField::Equals(ZefObjectBase* a, ZefObjectBase* b)
{
    return Get(a) == Get(b);
}

bool XDxField::IsUnset(ZefObjectBase* object)
{
    if (object == nullptr)
        return true;
    if (m_manager == nullptr)
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_manager->m_lock);
    uint32_t index = m_manager->BlockIndexOf(object);
    if (index == 0)
        return true;
    // Only the block's length is tested. With a Boolean at offset 0 and an Int32 at offset 1,
    // storing just the Int32 makes a 5-byte block, so the Boolean counts as set too and reads 0.
    return m_manager->m_blocks[index].Size < uint32_t(m_offset) + GetSize();
}

ZefResult XDxField::Set(ZefObjectBase* object, uintptr_t value)
{
    if (object == nullptr)
        return E_POINTER;
    if (m_manager == nullptr)
        return E_FAIL;
    XUnknown* added = IsInterface() ? reinterpret_cast<XUnknown*>(value) : nullptr;
    // The new reference is taken before the old one is dropped, so storing the object that is
    // already there cannot bring its count to zero in between.
    if (added != nullptr)
        added->AddRef();
    uintptr_t previous = 0;
    ZefResult r = m_manager->Store(this, object, value, &previous);
    if (ZefFailed(r)) {
        if (added != nullptr)
            added->Release();
        return r;
    }
    // Released outside the manager's work: a release may destroy an object that has a block.
    if (IsInterface() && previous != 0)
        reinterpret_cast<XUnknown*>(previous)->Release();
    return S_OK;
}

uintptr_t XDxField::Get(ZefObjectBase* object)
{
    if (object == nullptr || m_manager == nullptr)
        return 0;
    return m_manager->Load(this, object);
}

// ---------------------------------------------------------------------------------------------

XDxFieldManager::XDxFieldManager()
{
    // Reserving it lets 0 mean both "no block" in an object's flags and the end of the free list.
    m_blocks.push_back({nullptr, 0, 0, nullptr}); // entry 0: no block
    if (g_manager == nullptr) {
        // Later creations hand out this one until it goes; the core's service table holds it.
        g_manager = this;
        sClass.SetCreateFunction(&ReturnManager);
        ZefSetFieldBlockRelease(&FreeBlockHook);
        // Cannot fail for an object.
        (void)ZefGetCore()->RegisterService(kClassGuid, this);
    }
}

XDxFieldManager::~XDxFieldManager()
{
    if (g_manager == this) {
        // Unhooked first, so objects destroyed by the releases below do not call FreeBlock on a
        // manager being torn down.
        ZefSetFieldBlockRelease(nullptr);
        g_manager = nullptr;
        sClass.SetCreateFunction(&XDxFieldManager::CreateObject);
    }
    // Objects held in Interface fields are let go; fields someone else still holds stop working.
    std::vector<XUnknown*> held;
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        XDxField* f = GetField(uint32_t(i));
        f->m_manager = nullptr;
        if (!f->IsInterface())
            continue;
        for (const BlockRecord& b : m_blocks) {
            uintptr_t value = 0;
            if (b.Data != nullptr && b.Size >= uint32_t(f->m_offset) + f->GetSize()) {
                std::memcpy(&value, b.Data + f->m_offset, sizeof value);
                if (value != 0)
                    held.push_back(reinterpret_cast<XUnknown*>(value));
            }
        }
    }
    for (BlockRecord& b : m_blocks)
        ZefFree(b.Data);
    m_blocks.clear();
    m_fields.Clear();
    // Last, because a release can run an object's destructor: by now a field called from there has
    // no manager, so Get gives 0 and Set fails.
    for (XUnknown* object : held)
        object->Release();
}

// Callers hold m_lock and pass a non-null object. An index past the table, or one whose entry has
// another owner, counts as no block; Store then gives the object a new entry and overwrites the
// index.
uint32_t XDxFieldManager::BlockIndexOf(ZefObjectBase* object) const
{
    uint32_t index = object->GetFlags() & 0xFFFFu;
    if (index == 0 || index >= m_blocks.size() || m_blocks[index].Owner != object)
        return 0;
    return index;
}

XDxFieldManager* XDxFieldManager::Peek()
{
    return g_manager;
}

XDxFieldManager* XDxFieldManager::Get()
{
    if (g_manager != nullptr)
        return g_manager;
    return static_cast<XDxFieldManager*>(sClass.CreateInstance());
}

XDxField* XDxFieldManager::FindField(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        XDxField* f = static_cast<XDxField*>(static_cast<ZefObjectBase*>(m_fields.At(i)));
        if (strcasecmp(f->GetName().GetText(), name) == 0)
            return f;
    }
    return nullptr;
}

ZefResult XDxFieldManager::Reserved()
{
    return E_NOTIMPL;
}
uint32_t XDxFieldManager::GetFieldCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return uint32_t(m_fields.GetCount());
}

XDxField* XDxFieldManager::GetField(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ZefObjectBase* f = static_cast<ZefObjectBase*>(m_fields.At(int(index)));
    return static_cast<XDxField*>(f);
}

XDxField* XDxFieldManager::AddBooleanField(const char* name)
{
    return AddField(name, &XVT_Boolean);
}
XDxField* XDxFieldManager::AddInt32Field(const char* name)
{
    return AddField(name, &XVT_Int32);
}
XDxField* XDxFieldManager::AddUint32Field(const char* name)
{
    return AddField(name, &XVT_Uint32);
}
XDxField* XDxFieldManager::AddInterfaceField(const char* name)
{
    return AddField(name, &XVT_Interface);
}

XDxField* XDxFieldManager::AddField(const char* name, const XValueType* type)
{
    if (name == nullptr)
        return nullptr;
    // The look-up and the append under one lock: threads adding one name make one field.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Locks m_lock again on the same thread, which needs the recursive mutex. A name differing
    // only in case is refused.
    if (FindField(name) != nullptr)
        return nullptr;
    uint32_t index = uint32_t(m_fields.GetCount());
    // Values are loaded and stored bytewise, so fields follow each other without gaps.
    uint32_t offset = m_blockSize;
    void* storage = ZefAllocAligned(sizeof(XDxField), 16);
    XDxField* field = new (storage) XDxField(this, name, uint16_t(index), uint16_t(offset), type);
    // Tested on the 32-bit numbers, since the 16-bit casts above would wrap. A 4-byte field fits
    // at offset 65531 (end 65535) but not at 65532. Append runs last, so a field over the limits
    // never enters the list.
    if (index > 0xFFFF || offset + field->GetSize() > 0xFFFF || m_fields.Append(field) == nullptr) {
        ZefReportErrorF("XDxFieldManager: no room for the field '%s'\n", name);
        field->AddRef();
        field->Release();
        return nullptr;
    }
    // Raised only for an accepted field, so a refused one leaves no gap. A Boolean, an Int32 and
    // an Interface field on a 64-bit build get offsets 0, 1 and 5, for a total of 13.
    m_blockSize += field->GetSize();
    return field;
}

ZefResult XDxFieldManager::Store(XDxField* field, ZefObjectBase* object, uintptr_t value, uintptr_t* previous)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    uint32_t index = BlockIndexOf(object);
    if (index == 0) {
        if (m_freeHead != 0) {
            index = m_freeHead;
            // Read before the record is overwritten, or the rest of the free list would be lost.
            m_freeHead = m_blocks[index].NextFree;
            m_blocks[index] = {nullptr, 0, 0, nullptr};
        } else {
            // The index must fit in 16 flag bits, so 65535 is the last one and the table stops at
            // 65536 entries, entry 0 included.
            if (m_blocks.size() > 0xFFFF) {
                ZefReportError("XDxFieldManager: block table is full\n");
                return E_OUTOFMEMORY;
            }
            index = uint32_t(m_blocks.size());
            m_blocks.push_back({nullptr, 0, 0, nullptr});
        }
        m_blocks[index].Owner = object;
        // The index takes the low 16 bits; bits 16-23 are cleared with it.
        object->SetFlags((object->GetFlags() & ~kZefObjectFieldBlockMask) | index);
    }
    BlockRecord& b = m_blocks[index];
    uint32_t size = field->GetSize();
    uint32_t end = uint32_t(field->m_offset) + size;
    // Grows just to the end of this field and zeroes the new bytes, so fields skipped over read as
    // 0. With 1 byte held and a 4-byte field at offset 1, end is 5: byte 0 is copied and bytes 1
    // to 4 are cleared.
    if (b.Size < end) {
        uint8_t* data = static_cast<uint8_t*>(ZefAlloc(end));
        if (b.Size != 0)
            std::memcpy(data, b.Data, b.Size);
        std::memset(data + b.Size, 0, end - b.Size);
        ZefFree(b.Data);
        b.Data = data;
        b.Size = end;
    }
    uintptr_t old = 0;
    std::memcpy(&old, b.Data + field->m_offset, size);
    std::memcpy(b.Data + field->m_offset, &value, size);
    if (previous != nullptr)
        *previous = old;
    return S_OK;
}

uintptr_t XDxFieldManager::Load(const XDxField* field, ZefObjectBase* object)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    uint32_t index = BlockIndexOf(object);
    if (index == 0)
        return 0;
    const BlockRecord& b = m_blocks[index];
    uint32_t size = field->GetSize();
    if (b.Size < uint32_t(field->m_offset) + size)
        return 0;
    // Bytes the field does not fill stay 0, so on a 64-bit little-endian build an Int32 of -1
    // comes back as 0xFFFFFFFF; narrowing to 32 bits restores the sign.
    uintptr_t value = 0;
    std::memcpy(&value, b.Data + field->m_offset, size);
    return value;
}

void XDxFieldManager::FreeBlock(ZefObjectBase* object)
{
    if (object == nullptr)
        return;
    // Held objects first (each Set releases outside the manager's work), over the interface
    // fields as they are now: the list is read under the lock, the releases run outside it.
    std::vector<XDxField*> interfaces;
    {
        // The collected pointers outlive the lock because fields leave the list only in the
        // manager's destructor.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (int i = 0; i < m_fields.GetCount(); ++i) {
            XDxField* f = static_cast<XDxField*>(static_cast<ZefObjectBase*>(m_fields.At(i)));
            if (f->IsInterface())
                interfaces.push_back(f);
        }
    }
    // Clearing an interface slot cannot be refused.
    for (XDxField* f : interfaces)
        if (!f->IsUnset(object) && f->Get(object) != 0)
            (void)f->Set(object, 0);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Looked up only now, as the releases above ran without the lock and may have changed the
    // table.
    uint32_t index = BlockIndexOf(object);
    object->SetFlags(object->GetFlags() & ~kZefObjectFieldBlockMask);
    if (index == 0)
        return;
    ZefFree(m_blocks[index].Data);
    // Goes to the front of the free list. From an empty list, freeing 3 and then 5 gives 5, 3, 0,
    // and the next new block takes 5.
    m_blocks[index] = {nullptr, 0, m_freeHead, nullptr};
    m_freeHead = index;
}
