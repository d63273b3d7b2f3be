/*
 * Keeps the process-wide register of container classes and builds each class's field lists from
 * its schema. A class object links itself into a global list when constructed; its schema function
 * then adds fields one by one and ends with FinishSchema, which takes an id in the shared table
 * and flattens the inherited fields. A parent's schema has to be finished before its child's,
 * because a child's field numbers start at the parent's field count. Ids can still change
 * afterwards: a new class or a new mapping renumbers the table, and live objects, listeners and
 * the action dispatch follow.
 */
#include "engine/runtime/described/XContainerClass.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClassListeners.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefClassListeners.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

namespace {

// Head of a linked list threaded through the class objects themselves. It is null before any
// constructor runs, so static class objects can link in from whichever source file starts first.
XContainerClass* g_firstContainerClass = nullptr;

// Classes by name, for FindByName: data names a field's class at every reference it reads. Made
// again at the first question after the class list changed.
struct NameIndex
{
    // Guards Current and ByName.
    std::mutex Lock;
    bool Current = false;
    // The keys are views of the names the classes hold, not copies, so the map must not be
    // searched once a class has gone; clearing Current forces a refill first.
    std::unordered_map<std::string_view, XContainerClass*> ByName;
};
NameIndex& Names()
{
    static auto* names = new NameIndex(); // outlives the static classes that leave the list
    return *names;
}
// Only drops the mark. Constructing many classes at start-up therefore costs no map work;
// FindByName does the refill once.
void ForgetNames()
{
    NameIndex& names = Names();
    std::lock_guard<std::mutex> lock(names.Lock);
    names.Current = false;
}
ZefActionDispatchRebuild g_dispatchRebuild = nullptr;

// The container-class table: the position is the id, and a null entry is an id that is free to be
// given again.
std::vector<XContainerClass*>& Table()
{
    // Never destroyed: class objects are static too and leave their slot in their destructors.
    static auto* table = new std::vector<XContainerClass*>();
    return *table;
}

// Kept in registration order, which decides which mapping wins. The pointers are not owned, and no
// code here removes one, so a mapping has to live as long as the process uses the table.
std::vector<const XContainerIdMapping*>& Mappings()
{
    static auto* mappings = new std::vector<const XContainerIdMapping*>();
    return *mappings;
}

// Stands in for the GUID of a class that has none: no mapping can name it.
constexpr ZefGuid kNoGuid = ZefMakeGuid("{7B3A0E51-29C4-4F6D-A8E2-0C5D9B1F3E77}");

void RebuildDispatch()
{
    if (g_dispatchRebuild != nullptr)
        g_dispatchRebuild();
}

// Tells list 2 when a class that derives from XContainer has been initialised.
struct ContainerInitListener final : ZefListener
{
    void Notify(ZefClass* cls) override
    {
        // Classes outside the XContainer tree are passed over, so subscribers receive
        // container-class ids only.
        if (cls != nullptr && cls->IsDerivedFrom(&XContainer::sClass))
            ZefGetContainerClassListeners().Initialised.NotifyAll(cls->GetContainerId());
    }
};
ContainerInitListener g_initListener;
// FinishSchema runs for class after class; this flag makes it add the listener once.
// ReleaseListeners resets it, so a later FinishSchema would add the listener again.
bool g_initListenerAdded = false;

// Renumbers the live table against the mappings and moves what moved.
void RenumberTable()
{
    std::vector<XContainerClass*>& table = Table();
    // A null entry tells the numbering that the slot is empty, so a class without a GUID needs the
    // kNoGuid substitute to count as occupied.
    std::vector<const ZefGuid*> slots(table.size(), nullptr);
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] != nullptr)
            slots[i] = table[i]->GetGuid() != nullptr ? table[i]->GetGuid() : &kNoGuid;
    std::vector<uint32_t> newIds;
    // When no id changes, the table, the listeners and the dispatch are all left alone.
    if (!ZefRenumberContainerIds(slots, Mappings(), &newIds))
        return;

    uint32_t size = 0;
    // The table becomes just long enough for the highest new id. With classes in slots 0 and 1 and
    // a mapping that wants 5 for the second, the new ids are 0 and 5, the size is 6, and slots 1
    // to 4 are left empty for later classes.
    for (uint32_t id : newIds)
        size = std::max(size, id + 1);
    std::vector<XContainerClass*> moved(size, nullptr);
    for (size_t i = 0; i < table.size(); ++i) {
        XContainerClass* cls = table[i];
        if (cls == nullptr)
            continue;
        // Classes that keep their id are placed too, since this vector replaces the whole table.
        moved[newIds[i]] = cls;
        if (newIds[i] == i)
            continue;
        cls->SetContainerId(uint16_t(newIds[i]));
        // Live instances carry the id as their class number.
        std::lock_guard<ZefLock> lock(cls->InstanceLock());
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance())
            o->SetClassNumber(uint16_t(newIds[i]));
    }
    // The new table is in place before anyone is told, so a listener or the dispatch rebuild that
    // calls GetClassById sees the new ids.
    table.swap(moved);
    ZefGetContainerClassListeners().Renumbered.NotifyAll(0);
    RebuildDispatch();
}

// Wanted id of a class GUID: mappings in registration order, pairs in order, first match wins.
bool FindWantedId(const ZefGuid* guid, const std::vector<const XContainerIdMapping*>& mappings, uint32_t* id)
{
    for (const XContainerIdMapping* m : mappings) {
        if (m == nullptr || m->Pairs == nullptr)
            continue;
        for (const XContainerIdPair* p = m->Pairs; p->ClassGuid != nullptr; ++p) {
            // Compares the GUID values, not the pointers, so a mapping may hold its own copy of a
            // class's GUID.
            if (*p->ClassGuid == *guid) {
                *id = p->Id;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Works in two passes on its arguments alone: mapped ids are claimed first, from slot 0 up, then
// the remaining slots are numbered from the last one down. The order matters, because a class
// without a mapping must never take an id that a mapping gives to another.
bool ZefRenumberContainerIds(const std::vector<const ZefGuid*>& slots,
                             const std::vector<const XContainerIdMapping*>& mappings, std::vector<uint32_t>* newIds)
{
    constexpr uint32_t kUnset = 0xFFFFFFFFu;
    const size_t n = slots.size();
    newIds->assign(n, kUnset);
    std::vector<bool> claimed(XContainerClass::kMaxContainerClasses, false);
    bool changed = false;

    for (size_t i = 0; i < n; ++i) {
        uint32_t wanted = 0;
        if (slots[i] == nullptr || !FindWantedId(slots[i], mappings, &wanted))
            continue;
        // Out-of-range or doubly claimed ids leave the class to the free numbering below.
        if (wanted >= XContainerClass::kMaxContainerClasses || claimed[wanted])
            continue;
        (*newIds)[i] = wanted;
        claimed[wanted] = true;
        if (wanted != i)
            changed = true;
    }
    // A slot keeps its own number if that is still free, otherwise it takes the lowest free one,
    // which can push out a lower slot in turn. With four slots where only slot 3 has a wanted id,
    // 2: slot 3 gets 2, slot 2 falls to 0, slot 1 stays, and slot 0 ends at 3.
    for (size_t k = n; k-- > 0;) {
        if ((*newIds)[k] != kUnset)
            continue;
        uint32_t id = uint32_t(k);
        // The size test comes first, so a slot number beyond the id range is never used to index
        // claimed.
        if (id >= claimed.size() || claimed[id]) {
            id = 0;
            while (id < claimed.size() && claimed[id])
                ++id;
            changed = true;
        }
        // The search ends at claimed.size() when no id is free. With at most kMaxContainerClasses
        // slots that cannot happen, as each slot uses up one id.
        if (id < claimed.size())
            claimed[id] = true;
        (*newIds)[k] = id;
    }
    // The ids are filled in even when the result is false; each then equals its slot number.
    return changed;
}

// Storing the hook does not call it. The next renumbering that moves something, or the next
// registered mapping, does; null switches the rebuild off.
void ZefSetActionDispatchRebuild(ZefActionDispatchRebuild rebuild)
{
    g_dispatchRebuild = rebuild;
}

// ---------------------------------------------------------------------------------------------

namespace {
const ZefClassInfo kMetaClassInfo = {"XContainerClass", sizeof(XContainerClass), &XContainerClass::kMetaClassGuid,
                                     nullptr, 0};
// The one class object that GetClass returns for all container classes.
ZefClass g_containerMetaClass(&kMetaClassInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
} // namespace

// Makes the class findable by name and GUID, but gives it no id and no field lists; those wait for
// FinishSchema. The class is linked in before the name index is dropped, so the next refill
// includes it.
XContainerClass::XContainerClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind,
                                 ZefClassInitFunc schema)
    : ZefClass(info, parent, create, kind, schema)
{
    m_nextContainerClass = g_firstContainerClass;
    g_firstContainerClass = this;
    ForgetNames();
}

// Other classes keep their ids: the table is not closed up, because live objects carry those ids
// as class numbers.
XContainerClass::~XContainerClass()
{
    DropSchema();
    std::vector<XContainerClass*>& table = Table();
    for (XContainerClass*& slot : table)
        if (slot == this)
            slot = nullptr; // the slot stays empty for the next class
    // Walks the links rather than the objects, so removing the head and removing a later class are
    // the same assignment.
    for (XContainerClass** link = &g_firstContainerClass; *link != nullptr; link = &(*link)->m_nextContainerClass) {
        if (*link == this) {
            *link = m_nextContainerClass;
            break;
        }
    }
    // Has to follow the unlinking; a lookup in between could otherwise put this class back into
    // the index.
    ForgetNames();
}

ZefClass* XContainerClass::GetClass()
{
    return &g_containerMetaClass;
}

ZefObjectBase* XContainerClass::CreateInstance()
{
    // The id is stamped on after creation, so it is right only once FinishSchema has run for this
    // class. A null from the base is passed on.
    ZefObjectBase* object = ZefClass::CreateInstance();
    if (object != nullptr)
        object->SetClassNumber(GetContainerId());
    return object;
}

// Returns the class to its state before the schema ran, except for its id: m_inTable stays set, so
// a second FinishSchema keeps the slot.
void XContainerClass::DropSchema()
{
    for (XField* f : m_ownFields)
        delete f;
    m_ownFields.clear();
    // This list also holds the ancestors' fields, which belong to those classes, so it is emptied
    // without deleting.
    m_allFields.clear();
    m_storedChain.clear();
    m_readPlan.Clear();
    // One slot cannot be refused.
    (void)m_nameIndex.Init(1);
    m_nameIndexBuilt = false;
    m_schemaFinished = false;
}

XField* XContainerClass::AddField(XField* field)
{
    // Lets an adder pass on a failed field without using up an index.
    if (field == nullptr)
        return nullptr;
    if (m_schemaFinished)
        DropSchema(); // the schema runs again: start from nothing
    // The first own field fixes where this class's numbers start. If the parent has 5 fields in
    // all, m_firstIndex is 5 and the fields added here get 5, 6 and so on. A root class that is
    // its own parent starts at 0.
    if (m_ownFields.empty()) {
        ZefClass* parent = GetParent();
        m_firstIndex = 0;
        if (XContainerClass* p = parent != this ? From(parent) : nullptr)
            m_firstIndex = p->GetAllFieldCount();
    }
    // The size is read before the push, so it counts the fields already added.
    field->SetIndex(m_firstIndex + uint32_t(m_ownFields.size()));
    m_ownFields.push_back(field);
    return field;
}

ZefResult XContainerClass::SchemaWithoutFields(ZefClass* cls)
{
    XContainerClass* container = From(cls);
    return container != nullptr ? container->FinishSchema() : E_INVALIDARG;
}

XContainerClass* XContainerClass::From(ZefClass* cls)
{
    // Every record read asks: the class object's own type answers without a cast's walk.
    if (cls != nullptr && typeid(*cls) == typeid(XContainerClass))
        return static_cast<XContainerClass*>(cls);
    // Reached by null, by classes derived from XContainerClass and by plain class objects; the
    // cast gives null for the first and the last.
    return dynamic_cast<XContainerClass*>(cls);
}

// Takes an id on the first run only, then rebuilds the lists on each run. A failure returns before
// m_schemaFinished is set, so the class does not count as finished; an id already taken stays with
// it.
ZefResult XContainerClass::FinishSchema()
{
    if (!g_initListenerAdded) {
        ZefGetClassListenerList().Add(&g_initListener);
        g_initListenerAdded = true;
    }

    // The class's container-class id: the first empty slot, else a new one; then the mappings.
    if (!m_inTable) {
        std::vector<XContainerClass*>& table = Table();
        size_t slot = 0;
        while (slot < table.size() && table[slot] != nullptr)
            ++slot;
        // Slot numbers run to kMaxContainerClasses - 1, so 1023 is the last one accepted.
        if (slot >= kMaxContainerClasses) {
            ZefReportErrorF("XContainerClass: no container-class id left for '%s'\n", GetName());
            return E_FAIL;
        }
        if (slot == table.size())
            table.push_back(this);
        else
            table[slot] = this;
        // Must be set before the renumbering, which writes ids only for classes that move. The
        // slot number is provisional: a mapping for this class may replace it in RenumberTable.
        SetContainerId(uint16_t(slot));
        m_inTable = true;
        RenumberTable();
    }

    // All fields: the root class's own fields first, this class's last.
    std::vector<XContainerClass*> chain;
    // Collects this class first and its ancestors after it, stopping at XContainer or at a class
    // that is its own parent, where the walk would otherwise never end.
    for (ZefClass* c = this; c != nullptr; c = c->GetParent()) {
        XContainerClass* cc = From(c);
        if (cc == nullptr) {
            ZefReportErrorF("XContainerClass: '%s' has a parent that is no container class\n", GetName());
            return E_INVALIDARG;
        }
        chain.push_back(cc);
        if (c->GetParent() == c || c == &XContainer::sClass)
            break;
    }
    // A class without fields never went through AddField, so its start is set here. Under a parent
    // with 5 fields it is 5 with an empty range, and its own children also start at 5.
    if (m_ownFields.empty()) {
        ZefClass* parent = GetParent();
        XContainerClass* p = parent != this ? From(parent) : nullptr;
        m_firstIndex = p != nullptr ? p->GetAllFieldCount() : 0;
    }
    m_storedChain.clear();
    for (XContainerClass* c : chain)
        if (c != &XContainer::sClass)
            m_storedChain.push_back(c);
    m_allFields.clear();
    // Runs the chain backwards so that a field's position equals its index, which GetField relies
    // on. With 2, 3 and 2 own fields from root to this class, they fill positions 0 to 1, 2 to 4
    // and 5 to 6.
    for (size_t i = chain.size(); i-- > 0;) {
        const XContainerClass* c = chain[i];
        const std::vector<XField*>& own = c == this ? m_ownFields : c->m_ownFields;
        m_allFields.insert(m_allFields.end(), own.begin(), own.end());
    }
    // Covers the own fields only; an ancestor's fields are read through the ancestor's plan.
    m_readPlan.Build(m_ownFields, GetLayoutVersion());
    // The index holds positions in the list just replaced, so FindField must build it again.
    m_nameIndexBuilt = false;
    // Also tells AddField that a further field means the schema is running again.
    m_schemaFinished = true;
    return S_OK;
}

// The common end of the adders for single values. A null defaultValue leaves the field without a
// set default, and a descriptor without name or type adds nothing and returns null.
XField* XContainerClass::AddKind(const XFieldDescriptor& d, XFieldKind kind, uint32_t mask, const void* defaultValue)
{
    if (d.Type == nullptr || d.Name == nullptr) {
        ZefReportErrorF("XContainerClass: field without name or type in '%s'\n", GetName());
        return nullptr;
    }
    XField* field = new XField(d, kind, mask);
    if (defaultValue != nullptr)
        field->SetDefault(defaultValue);
    return AddField(field);
}

// Types are told apart by the address of their value-type object. Signed and unsigned types of one
// size share a kind because the bits are the same: a default of -1 for an Int8 becomes 0xFF as
// uint8_t.
XContainerClass::ScalarKind XContainerClass::ScalarKindOf(const XFieldDescriptor& d)
{
    const XValueType* t = d.Type;
    if (t == &XVT_Boolean)
        return ScalarKind::Boolean;
    if (t == &XVT_Uint8 || t == &XVT_Int8)
        return ScalarKind::Uint8;
    if (t == &XVT_Uint16 || t == &XVT_Int16)
        return ScalarKind::Uint16;
    if (t == &XVT_Uint32 || t == &XVT_Int32 || t == &XVT_Bitfield32)
        return ScalarKind::Uint32;
    if (t == &XVT_Float32)
        return ScalarKind::Float32;
    if (t == &XVT_Enum)
        return ScalarKind::Enum;
    return ScalarKind::None;
}

// The refused field takes no index, so the next one added gets the number it would have had. A
// missing name is printed as an empty string.
XField* XContainerClass::RefuseDefault(const XFieldDescriptor& d)
{
    ZefReportErrorF("%s: field '%s' takes no default value\n", GetName(), d.Name ? d.Name : "");
    return nullptr;
}

XField* XContainerClass::Add(const XFieldDescriptor& d)
{
    const XValueType* t = d.Type;
    // Calls the template overload, which converts the 0 to the field's own type: false, 0 or 0.0f.
    if (ScalarKindOf(d) != ScalarKind::None)
        return Add(d, 0);
    if (t == &XVT_String)
        return AddStringField(d);
    if (t == &XVT_Container)
        return AddContainerField(d);
    if (t == &XVT_Vector2f)
        return AddVector2fField(d);
    if (t == &XVT_Vector3f)
        return AddVector3fField(d);
    if (t == &XVT_Coord3f)
        return AddCoord3fField(d);
    if (t == &XVT_Color3f)
        return AddColor3fField(d);
    if (t == &XVT_Color4f || t == &XVT_Coord4f || t == &XVT_Vector4f || t == &XVT_BoundSphere)
        return AddColor4fField(d);
    if (t == &XVT_BoundBox)
        return AddBoundBoxField(d);
    if (t == &XVT_Matrix43f)
        return AddMatrix43fField(d);
    if (t == &XVT_Matrix4f)
        return AddMatrix4fField(d);
    if (t == &XVT_Color4ub)
        return AddColor4ubField(d);
    // A null type also ends up here, and AddKind then reports it.
    return AddGenericField(d);
}

XField* XContainerClass::AddBooleanField(const XFieldDescriptor& d, bool defaultValue)
{
    uint8_t v = defaultValue ? 1 : 0;
    return AddKind(d, XFieldKind::Boolean, 0, &v);
}
// The three integer adders pass the same kind, so only the type in the descriptor tells the width
// of the value behind the pointer.
XField* XContainerClass::AddUint8Field(const XFieldDescriptor& d, uint8_t v)
{
    return AddKind(d, XFieldKind::Integer, 0, &v);
}
XField* XContainerClass::AddUint16Field(const XFieldDescriptor& d, uint16_t v)
{
    return AddKind(d, XFieldKind::Integer, 0, &v);
}
XField* XContainerClass::AddUint32Field(const XFieldDescriptor& d, uint32_t v)
{
    return AddKind(d, XFieldKind::Integer, 0, &v);
}
XField* XContainerClass::AddFloat32Field(const XFieldDescriptor& d, float v)
{
    return AddKind(d, XFieldKind::Float32, 0, &v);
}
XField* XContainerClass::AddEnumField(const XFieldDescriptor& d, uint32_t v)
{
    return AddKind(d, XFieldKind::Enum, 0, &v);
}
XField* XContainerClass::AddStringField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::String, 0, nullptr);
}
XField* XContainerClass::AddContainerField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::ContainerRef, 0, nullptr);
}
XField* XContainerClass::AddVector2fField(const XFieldDescriptor& d)
{
    // The mask has one low bit set for each component: 0x3 for two floats here, 0x7 for three, 0xF
    // for four.
    return AddKind(d, XFieldKind::FloatCompound, 0x3, nullptr);
}
XField* XContainerClass::AddVector3fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0x7, nullptr);
}
XField* XContainerClass::AddCoord3fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0x7, nullptr);
}
XField* XContainerClass::AddColor3fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0x7, nullptr);
}
XField* XContainerClass::AddColor4fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0xF, nullptr);
}
// Six floats, hence six bits.
XField* XContainerClass::AddBoundBoxField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0x3F, nullptr);
}
// Twelve floats, hence 0xFFF; the 4 by 4 matrix below has sixteen and 0xFFFF.
XField* XContainerClass::AddMatrix43fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0xFFF, nullptr);
}
XField* XContainerClass::AddMatrix4fField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::FloatCompound, 0xFFFF, nullptr);
}
XField* XContainerClass::AddColor4ubField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::ByteCompound, 0xF, nullptr);
}
XField* XContainerClass::AddGenericField(const XFieldDescriptor& d)
{
    return AddKind(d, XFieldKind::Generic, 0, nullptr);
}

// Array fields are MField objects and bypass AddKind, so the check for name and type is repeated
// here. They share the numbering of the other fields.
XField* XContainerClass::AddMField(const XFieldDescriptor& d)
{
    if (d.Type == nullptr || d.Name == nullptr) {
        ZefReportErrorF("XContainerClass: array field without name or type in '%s'\n", GetName());
        return nullptr;
    }
    return AddField(new MField(d));
}

XField* XContainerClass::AddCompoundMField(const XFieldDescriptor& d)
{
    return AddMField(d);
}

XField* XContainerClass::GetField(uint32_t index) const
{
    return index < m_allFields.size() ? m_allFields[index] : nullptr;
}

// Counts from this class's first field: where m_firstIndex is 5, GetOwnField(0) is the field
// GetField(5) returns.
XField* XContainerClass::GetOwnField(uint32_t index) const
{
    return index < m_ownFields.size() ? m_ownFields[index] : nullptr;
}

// Fills the index on the first call after a FinishSchema, so even a lookup changes the class
// object. Inherited fields are found as well.
XField* XContainerClass::FindField(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (!m_nameIndexBuilt) {
        // Cannot be refused: never more entries than the table takes.
        (void)m_nameIndex.Init(std::max<uint32_t>(16, uint32_t(m_allFields.size())));
        // A name declared again further down the class chain keeps finding the ancestor's field.
        uint16_t known = 0;
        for (size_t i = 0; i < m_allFields.size() && i < ZefStringHashTable::kMaxEntries; ++i)
            if (ZefFailed(m_nameIndex.Find(m_allFields[i]->GetName(), &known)))
                (void)m_nameIndex.Insert(m_allFields[i]->GetName(), uint16_t(i));
        m_nameIndexBuilt = true;
    }
    uint16_t position = 0;
    if (ZefFailed(m_nameIndex.Find(name, &position)))
        return nullptr;
    return GetField(position);
}

// Each class covers the indices from m_firstIndex up to, but not including, m_firstIndex plus its
// own count. With starts 0, 2 and 5 and counts 2, 3 and 2, index 4 belongs to the middle class. A
// class without fields matches nothing, and an index past the end gives null.
XContainerClass* XContainerClass::FindDeclaringClass(uint32_t fieldIndex)
{
    for (ZefClass* c = this; c != nullptr && c != &XContainer::sClass; c = c->GetParent()) {
        XContainerClass* cc = From(c);
        if (cc == nullptr)
            break;
        if (fieldIndex >= cc->m_firstIndex && fieldIndex < cc->m_firstIndex + cc->m_ownFields.size())
            return cc;
        if (c->GetParent() == c)
            break;
    }
    return nullptr;
}

XContainerClass* XContainerClass::GetFirstContainerClass()
{
    return g_firstContainerClass;
}

XContainerClass* XContainerClass::FindByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    NameIndex& names = Names();
    std::lock_guard<std::mutex> lock(names.Lock);
    if (!names.Current) {
        names.ByName.clear();
        // The first of the list (the newest) answers for a name two classes share.
        for (XContainerClass* c = g_firstContainerClass; c != nullptr; c = c->m_nextContainerClass)
            names.ByName.emplace(c->GetName(), c);
        names.Current = true;
    }
    // Still under the lock, because a refill by another thread would invalidate the iterator.
    auto it = names.ByName.find(name);
    return it != names.ByName.end() ? it->second : nullptr;
}

// Null for an id past the end and for an empty slot alike.
XContainerClass* XContainerClass::GetClassById(uint32_t id)
{
    return id < Table().size() ? Table()[id] : nullptr;
}

// Counts empty slots too, so it is the bound for a loop over ids, not the number of classes.
uint32_t XContainerClass::GetClassTableSize()
{
    return uint32_t(Table().size());
}

// Applies the mapping at once to classes already in the table. Those initialised later get their
// wanted id when FinishSchema renumbers.
ZefResult XContainerClass::RegisterIdMapping(const XContainerIdMapping* mapping)
{
    if (mapping == nullptr)
        return E_POINTER;
    Mappings().push_back(mapping);
    RenumberTable();
    // RenumberTable rebuilds the dispatch only if an id moved; this call covers a mapping that
    // moved nothing. After a move the hook runs twice.
    RebuildDispatch();
    return S_OK;
}

void XContainerClass::RegisterIdMappingRecord(ZefStaticRegistration* record)
{
    if (record != nullptr) // a record always carries its mapping: the registration cannot be refused
        (void)RegisterIdMapping(static_cast<const XContainerIdMapping*>(record->Data1));
}

void XContainerClass::ReleaseListeners()
{
    ZefGetContainerClassListeners().Renumbered.Clear();
    ZefGetContainerClassListeners().Initialised.Clear();
    if (g_initListenerAdded) {
        ZefGetClassListenerList().Remove(&g_initListener);
        g_initListenerAdded = false;
    }
}

// Searches the list of constructed classes rather than the table, so a class not yet initialised
// is found too. The first class with the GUID decides, even if its initialisation fails. A null id
// just asks whether the class can be had.
ZefResult ZefGetContainerClassId(const ZefGuid& classGuid, uint16_t* id)
{
    for (XContainerClass* c = XContainerClass::GetFirstContainerClass(); c != nullptr; c = c->GetNextContainerClass()) {
        if (c->GetGuid() == nullptr || *c->GetGuid() != classGuid)
            continue;
        // The id is given when the class is initialised.
        if (!c->IsSchemaFinished() && ZefFailed(c->Initialise()))
            return E_FAIL;
        if (id != nullptr)
            *id = c->GetContainerId();
        return S_OK;
    }
    return E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// The container unit.

namespace {
ZefResult ContainerUnitCleanup()
{
    XContainerClass::ReleaseListeners();
    return S_OK;
}
} // namespace

// Only a clean-up function is passed: class objects link themselves in when constructed and get
// their ids in FinishSchema, so start-up has nothing to do here.
ZEF_DEFINE_UNIT(XCtr, "XCtr", "{C3E1A7D2-6B48-4F19-9E05-7A2D8C4B1F63}", true)
ZEF_UNIT_INITIALIZER(XCtr, Container, "XContainer", 0, nullptr, &ContainerUnitCleanup)
// The shared empty array blocks are static objects: nothing to make or free.
ZEF_UNIT_INITIALIZER(XCtr, MFImpl, "MFImpl", 90, nullptr, nullptr)
