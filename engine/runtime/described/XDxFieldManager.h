#pragma once
// Dynamic fields: named values any engine object can carry without its class declaring them
// (the instance tag of the debug pages, the OpenGL handle of a texture). XDxFieldManager
// defines them globally (name and value type) and keeps, for every object that has set one, a
// small block of bytes holding the values. The object's flag word names its block (low 16
// bits; 0 = none), so an object that never sets a dynamic field carries nothing else.
//
//   XDxField* tag = XDxFieldManager::Get()->AddInterfaceField("InstanceTag");
//   tag->SetObject(object, record);      // AddRef'd; released when the object goes
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <mutex>
#include <vector>

class XDxFieldManager;
class XValueType;

class XDxField : public ZefObjectBase
{
public:
    virtual const XString& GetName() const { return m_name; }
    // Index in the low 16 bits, byte offset inside the blocks in the high 16.
    virtual uint32_t GetIndex() const { return uint32_t(m_index) | (uint32_t(m_offset) << 16); }
    virtual const XValueType* GetValueType() const { return m_type; }
    virtual ZefResult CopyValue(ZefObjectBase* destination, ZefObjectBase* source);
    virtual bool Equals(ZefObjectBase* a, ZefObjectBase* b);
    // 1 for Boolean fields, 4 for the 32-bit ones, a pointer's size for Interface fields.
    virtual uint32_t GetSize() const;
    // True when the object has no block or its block ends before this field.
    virtual bool IsUnset(ZefObjectBase* object);
    // Interface fields take an XUnknown* (AddRef'd; the old one Released).
    virtual ZefResult Set(ZefObjectBase* object, uintptr_t value);
    // 0 (false, null) when unset.
    virtual uintptr_t Get(ZefObjectBase* object);

    ZefResult SetObject(ZefObjectBase* object, XUnknown* value)
    {
        return Set(object, reinterpret_cast<uintptr_t>(value));
    }
    XUnknown* GetObject(ZefObjectBase* object) { return reinterpret_cast<XUnknown*>(Get(object)); }
    bool IsInterface() const;
    uint16_t GetFieldIndex() const { return m_index; }
    uint16_t GetOffset() const { return m_offset; }

private:
    friend class XDxFieldManager;
    XDxField(XDxFieldManager* manager, const char* name, uint16_t index, uint16_t offset, const XValueType* type);

    XString m_name;
    uint16_t m_index;
    uint16_t m_offset;
    const XValueType* m_type;
    XDxFieldManager* m_manager;
};

class XDxFieldManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XDxFieldManager, ZefNoParent, "{3FDEFA5A-DE21-4416-8F2F-2CE0EDA3902E}")
public:
    XDxFieldManager();
    ~XDxFieldManager() override;

    // The field with this name (case ignored), or null.
    virtual XDxField* FindField(const char* name);
    virtual ZefResult Reserved();
    virtual uint32_t GetFieldCount();
    virtual XDxField* GetField(uint32_t index);
    // A new field held by the manager (no reference for the caller); null when the name exists.
    virtual XDxField* AddBooleanField(const char* name);
    virtual XDxField* AddInt32Field(const char* name);
    virtual XDxField* AddUint32Field(const char* name);
    virtual XDxField* AddInterfaceField(const char* name);

    // Called by the object-base clean-up: releases the object's Interface values, frees its block.
    void FreeBlock(ZefObjectBase* object);

    // The one manager, made (and registered as a service) on first use.
    static XDxFieldManager* Get();
    // The manager when one exists; never makes one.
    static XDxFieldManager* Peek();

    // Block-table state, for tests and the debug pages.
    uint32_t GetBlockSize() const { return m_blockSize; }
    uint32_t GetBlockTableSize() const { return uint32_t(m_blocks.size()); }
    uint32_t GetFreeListHead() const { return m_freeHead; }

private:
    friend class XDxField;
    struct BlockRecord
    {
        uint8_t* Data;
        uint32_t Size;
        uint32_t NextFree;
        // The object the entry belongs to: an index left over from an earlier manager never
        // reaches another object's block.
        ZefObjectBase* Owner;
    };

    XDxField* AddField(const char* name, const XValueType* type);
    // The object's entry in the block table, 0 when it has none here.
    uint32_t BlockIndexOf(ZefObjectBase* object) const;
    // Stores the value; returns the value that was there before (for releasing outside the lock).
    ZefResult Store(XDxField* field, ZefObjectBase* object, uintptr_t value, uintptr_t* previous);
    uintptr_t Load(const XDxField* field, ZefObjectBase* object);

    ZefRefArray m_fields;
    uint32_t m_blockSize = 0;
    std::vector<BlockRecord> m_blocks;
    uint32_t m_freeHead = 0;
    std::recursive_mutex m_lock;
};
