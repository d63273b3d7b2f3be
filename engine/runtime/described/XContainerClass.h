#pragma once
// XContainerClass: the class object of a container class. It keeps the field objects the
// class declares (own fields, in declaration order) and the flattened list of all fields (the
// root class's first), and gives the class its 10-bit container-class id, which indexes the
// action dispatch tables.
//
// Field indices continue the parent's numbering and are part of the stored schema. The ids
// are handed out first come, first served, then fixed by id mappings (XContainerIdMapping)
// that name classes by GUID and the id each must have.
#include "engine/runtime/described/XContainerReadPlan.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefEngineUnits.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/runtime/text/ZefStringHashTable.h"

#include <atomic>
#include <cstdint>
#include <vector>

class XContainer;

// {class GUID, wanted id} pairs, ended by a null GUID pointer.
struct XContainerIdPair
{
    const ZefGuid* ClassGuid;
    uint16_t Id;
};

struct XContainerIdMapping
{
    const char* Name;
    const XContainerIdPair* Pairs;
};

class XContainerClass : public ZefClass
{
public:
    static constexpr ZefGuid kMetaClassGuid = ZefMakeGuid("{28E07C48-0C85-41EA-A663-089D59436874}");
    static constexpr uint32_t kMaxContainerClasses = 1024; // ids are 10 bits

    XContainerClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind,
                    ZefClassInitFunc schema);
    ~XContainerClass() override;

    // The metaclass XContainerClass.
    ZefClass* GetClass() override;
    // New objects carry the container-class id as their class number.
    ZefObjectBase* CreateInstance() override;
    // Number of fields this class declares itself.
    virtual uint32_t GetFieldCount() const { return uint32_t(m_ownFields.size()); }

    // Appends a field object to the own fields and gives it the next index (takes ownership).
    XField* AddField(XField* field);
    // The last statement of every schema function: id, then the all-fields list.
    ZefResult FinishSchema();
    // The class as a container class, or null when it is none.
    static XContainerClass* From(ZefClass* cls);
    // The shared schema function of classes that declare no fields.
    static ZefResult SchemaWithoutFields(ZefClass* cls);
    static constexpr int kDefaultKind = kZefKindContainer;
    static constexpr ZefClassInitFunc kDefaultInitialise = &SchemaWithoutFields;

    // The adder of schema functions: the field's treatment follows from the value type the
    // descriptor names, so a field's type is written once. Booleans, the integer types, bit
    // fields, Float32 and Enum are scalars and take their default as the second argument;
    // String, Container, the float compounds and Color4ub take none; any other type is copied
    // as bytes. Arrays (ZEF_MFIELD) use AddMField or AddCompoundMField.
    XField* Add(const XFieldDescriptor& d);
    template <class V> XField* Add(const XFieldDescriptor& d, V defaultValue)
    {
        switch (ScalarKindOf(d)) {
        case ScalarKind::Boolean:
            return AddBooleanField(d, bool(defaultValue));
        case ScalarKind::Uint8:
            return AddUint8Field(d, uint8_t(defaultValue));
        case ScalarKind::Uint16:
            return AddUint16Field(d, uint16_t(defaultValue));
        case ScalarKind::Uint32:
            return AddUint32Field(d, uint32_t(defaultValue));
        case ScalarKind::Float32:
            return AddFloat32Field(d, float(defaultValue));
        case ScalarKind::Enum:
            return AddEnumField(d, uint32_t(defaultValue));
        case ScalarKind::None:
            break;
        }
        return RefuseDefault(d);
    }

    // Adders by treatment (each ends with AddField). Scalar adders take the default as an argument.
    XField* AddBooleanField(const XFieldDescriptor& d, bool defaultValue = false);
    XField* AddUint8Field(const XFieldDescriptor& d, uint8_t defaultValue = 0);   // Uint8 or Int8
    XField* AddUint16Field(const XFieldDescriptor& d, uint16_t defaultValue = 0); // Uint16 or Int16
    XField* AddUint32Field(const XFieldDescriptor& d, uint32_t defaultValue = 0); // Uint32, Int32, Bitfield32
    XField* AddFloat32Field(const XFieldDescriptor& d, float defaultValue = 0.0f);
    XField* AddEnumField(const XFieldDescriptor& d, uint32_t defaultValue = 0);
    XField* AddStringField(const XFieldDescriptor& d);
    XField* AddContainerField(const XFieldDescriptor& d);
    XField* AddVector2fField(const XFieldDescriptor& d);
    XField* AddVector3fField(const XFieldDescriptor& d);
    XField* AddCoord3fField(const XFieldDescriptor& d);
    XField* AddColor3fField(const XFieldDescriptor& d);
    XField* AddColor4fField(const XFieldDescriptor& d); // also Coord4f and BoundSphere
    XField* AddBoundBoxField(const XFieldDescriptor& d);
    XField* AddMatrix43fField(const XFieldDescriptor& d);
    XField* AddMatrix4fField(const XFieldDescriptor& d);
    XField* AddColor4ubField(const XFieldDescriptor& d);
    // Any other value type (Int64, Float64, Frustum ...): byte copy, no float setter.
    XField* AddGenericField(const XFieldDescriptor& d);
    XField* AddMField(const XFieldDescriptor& d);
    XField* AddCompoundMField(const XFieldDescriptor& d);

    // A field of the all-fields list, null past the end.
    XField* GetField(uint32_t index) const;
    uint32_t GetAllFieldCount() const { return uint32_t(m_allFields.size()); }
    XField* GetOwnField(uint32_t index) const;
    const std::vector<XField*>& GetOwnFields() const { return m_ownFields; }
    // The classes whose fields an object of this class stores, this class first, up to the class
    // just above XContainer (the order of the stored record); set when the schema is finished.
    const std::vector<XContainerClass*>& GetStoredChain() const { return m_storedChain; }
    // How a stream that holds values as bytes reads this class's own fields at its current
    // layout; made when the schema is finished.
    const XContainerReadPlan& GetReadPlan() const { return m_readPlan; }
    // By name (built on first use); null when the class has no such field.
    XField* FindField(const char* name);
    // The nearest class from this one up to (not including) XContainer that declares the index.
    XContainerClass* FindDeclaringClass(uint32_t fieldIndex);
    // Index of the first field this class declares.
    uint32_t GetFirstOwnIndex() const { return m_firstIndex; }
    bool IsSchemaFinished() const { return m_schemaFinished; }
    // Whether XContainer::Read alone reads the records of this class's objects (neither the
    // class nor a class between it and XContainer reads them with a Read of its own). Known once
    // an object of the class has been made by its registered create function
    // (XContainer::NewRegistered); false until then.
    bool ReadsByFieldsAlone() const { return m_readsByFieldsAlone.load(std::memory_order_relaxed); }
    void SetReadsByFieldsAlone()
    {
        if (!ReadsByFieldsAlone())
            m_readsByFieldsAlone.store(true, std::memory_order_relaxed);
    }
    uint8_t GetLayoutVersion() const { return GetClassInfo() ? GetClassInfo()->LayoutVersion : 0; }

    // The container class with this name, or null.
    static XContainerClass* FindByName(const char* name);
    // Global list of container classes, newest first.
    static XContainerClass* GetFirstContainerClass();
    XContainerClass* GetNextContainerClass() const { return m_nextContainerClass; }

    // Container-class table.
    static XContainerClass* GetClassById(uint32_t id);
    static uint32_t GetClassTableSize();
    // Adds a mapping and renumbers; the action dispatch is rebuilt either way.
    static ZefResult RegisterIdMapping(const XContainerIdMapping* mapping);
    // The callback of a mapping's static registration record (Data1 names the mapping).
    static void RegisterIdMappingRecord(ZefStaticRegistration* record);
    // Container-unit clean-up: both listener lists empty, the class listener goes. Schemas and
    // ids stay with their classes, which stay initialised for the rest of the process.
    static void ReleaseListeners();

private:
    enum class ScalarKind : uint8_t
    {
        None,
        Boolean,
        Uint8,
        Uint16,
        Uint32,
        Float32,
        Enum,
    };
    static ScalarKind ScalarKindOf(const XFieldDescriptor& d);
    // A default given for a field that takes none: reported, no field added.
    XField* RefuseDefault(const XFieldDescriptor& d);
    XField* AddKind(const XFieldDescriptor& d, XFieldKind kind, uint32_t mask, const void* defaultValue);
    void DropSchema();

    std::vector<XField*> m_ownFields;
    std::vector<XField*> m_allFields;
    std::vector<XContainerClass*> m_storedChain;
    XContainerReadPlan m_readPlan;
    ZefStringHashTable m_nameIndex;
    bool m_nameIndexBuilt = false;
    bool m_schemaFinished = false;
    bool m_inTable = false;
    std::atomic<bool> m_readsByFieldsAlone{false};
    uint32_t m_firstIndex = 0;
    XContainerClass* m_nextContainerClass = nullptr;
};

// The id of the container class with this GUID; E_FAIL when no container class has it.
ZefResult ZefGetContainerClassId(const ZefGuid& classGuid, uint16_t* id);

// Renumbering of the container-class table. slots[i] is the GUID of the class at id i (null for
// an empty slot); mappings in registration order. Returns the new id of every slot (empty
// ones included) and whether anything moved. Wanted ids are claimed first come, first served:
// a later mapping that names an id already claimed is ignored for that class.
bool ZefRenumberContainerIds(const std::vector<const ZefGuid*>& slots,
                             const std::vector<const XContainerIdMapping*>& mappings, std::vector<uint32_t>* newIds);

// The static registration list that id mappings are filed into.
constexpr int kZefContainerIdMappingList = 12;

// Declares an id mapping that start-up applies: ZEF_CONTAINER_ID_MAPPING(MyBindings, "MyBindings", kPairs)
#define ZEF_CONTAINER_ID_MAPPING(Id, name, pairs)                                                                      \
    static const XContainerIdMapping zefIdMapping_##Id = {name, pairs};                                                \
    static ZefStaticRegistration zefIdMappingRecord_##Id = {nullptr, kZefContainerIdMappingList,                       \
                                                            nullptr, &zefIdMapping_##Id,                               \
                                                            nullptr, &XContainerClass::RegisterIdMappingRecord};       \
    [[maybe_unused]] static const bool zefIdMappingQueued_##Id =                                                       \
        (ZefQueueStaticRegistration(&zefIdMappingRecord_##Id), true);

// The container unit ("XCtr") is declared with the engine's units.

// Hook the action layer sets: rebuilds the action dispatch tables.
using ZefActionDispatchRebuild = void (*)();
void ZefSetActionDispatchRebuild(ZefActionDispatchRebuild rebuild);
