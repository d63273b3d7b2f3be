/*
 * Supplies the containers that the binary file tests write and load, and the checks that show
 * whether a load left objects behind. The schemas describe the stored fields to the base class's
 * reading and writing, while two classes add to that: one registers fix-ups as it reads, the other
 * changes its output with each write. The last three functions share one table of classes and,
 * through it, reach the live instances. Two of them first copy the instance lists under each
 * class's lock and work on the copy afterwards.
 */
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XValueType.h"

#include <map>
#include <mutex>

// The version set here ends up in the class's TYPE record: the tests find 3 there for BfAllTypes
// and 0 for BfNode, which sets none.
ZEF_IMPLEMENT_CLASS(BfEmpty, XContainer)
ZEF_IMPLEMENT_CLASS(BfNode, XContainer, .Schema = true)
ZEF_IMPLEMENT_CLASS(BfAllTypes, BfNode, .Schema = true, .Version = 3)
ZEF_IMPLEMENT_CLASS(BfShapeV1, XContainer, .Schema = true, .Version = 1)
ZEF_IMPLEMENT_CLASS(BfShape, XContainer, .Schema = true, .Version = 2)
ZEF_IMPLEMENT_CLASS(BfFixupRecord, XContainer, .Schema = true)
ZEF_IMPLEMENT_CLASS(BfFickle, XContainer)

std::vector<std::pair<int32_t, const void*>> BfFixupRecord::sLog;

namespace {
const char* const kModeNames[] = {"kBfModeA", "kBfModeB", "kBfModeC", nullptr};
const XEnumInfo kBinaryModeEnum = {"BfMode", 0, kModeNames};
// One entry serves both directions: under "Schema" a field begins with layout 2, under "Obsolete"
// it ends there. The null pairs close the tables.
const XFieldVersionEntry kFromVersion2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldMetadata kNewIn2[] = {{"Schema", kFromVersion2}, {nullptr, nullptr}};
const XFieldMetadata kDroppedIn2[] = {{"Obsolete", kFromVersion2}, {nullptr, nullptr}};
} // namespace

// m_Next is a bare pointer that owns a reference, so code that sets it must call AddRef on the
// target first. The lists look after their own elements.
BfNode::~BfNode()
{
    if (m_Next != nullptr)
        m_Next->Release();
}

// The order of these calls is the order in the record. For a node without children or tags the
// name index is at byte 7, the value at 8 to 11, Next at 12, and the two list counts at 13 and 14.
// Tests patch those bytes, so a reordering breaks them.
ZefResult BfNode::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BfNode, m_Name, "Name", XVT_String));
    cls->Add(ZEF_FIELD(BfNode, m_Value, "Value", XVT_Uint32));
    cls->Add(ZEF_FIELD(BfNode, m_Next, "Next", XVT_Container));
    cls->AddMField(ZEF_MFIELD(BfNode, m_Children, "Children", XVT_Container));
    cls->AddMField(ZEF_MFIELD(BfNode, m_Tags, "Tags", XVT_String));
    return cls->FinishSchema();
}

ZefResult BfAllTypes::Schema(XContainerClass* cls)
{
    // Stored as the byte in memory but normalised on loading: a 2 written here reads back as 1.
    cls->Add(ZEF_FIELD(BfAllTypes, m_Bool, "Bool", XVT_Boolean));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Int8, "Int8", XVT_Int8));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Uint8, "Uint8", XVT_Uint8));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Int16, "Int16", XVT_Int16));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Uint16, "Uint16", XVT_Uint16));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Int32, "Int32", XVT_Int32));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Uint32, "Uint32", XVT_Uint32));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Int64, "Int64", XVT_Int64));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Uint64, "Uint64", XVT_Uint64));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Float32, "Float32", XVT_Float32));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Float64, "Float64", XVT_Float64));
    cls->Add(ZEF_FIELD_EX(BfAllTypes, m_Enum, "Enum", XVT_Enum, 0, &kBinaryModeEnum, nullptr));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Bits32, "Bits32", XVT_Bitfield32));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Bits64, "Bits64", XVT_Bitfield64));
    // A test finds this field by searching for the bytes of Bits64 and checks Colour4ub behind it,
    // so the three must stay neighbours.
    cls->Add(ZEF_FIELD(BfAllTypes, m_Pointer, "Pointer", XVT_Pointer));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Colour4ub, "Colour4ub", XVT_Color4ub));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Colour4f, "Colour4f", XVT_Color4f));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Vector3f, "Vector3f", XVT_Vector3f));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Coord3s, "Coord3s", XVT_Coord3s));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Quat, "Quat", XVT_Quat));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Matrix3f, "Matrix3f", XVT_Matrix3f));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Matrix43f, "Matrix43f", XVT_Matrix43f));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Matrix4f, "Matrix4f", XVT_Matrix4f));
    cls->Add(ZEF_FIELD(BfAllTypes, m_BoundBox, "BoundBox", XVT_BoundBox));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Frustum, "Frustum", XVT_Frustum));
    cls->Add(ZEF_FIELD(BfAllTypes, m_Text, "Text", XVT_String));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Floats, "Floats", XVT_Float32));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Doubles, "Doubles", XVT_Float64));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Shorts, "Shorts", XVT_Int16));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Bytes, "Bytes", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Flags, "Flags", XVT_Boolean));
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Wide, "Wide", XVT_Uint64));
    // An element is a float[3] rather than a single value, hence the compound call.
    cls->AddCompoundMField(ZEF_MFIELD(BfAllTypes, m_Points, "Points", XVT_Vector3f));
    // These elements are ZefObjectBase pointers, unlike the XContainer pointers in Children;
    // BfHeldFromOutside depends on that difference.
    cls->AddMField(ZEF_MFIELD(BfAllTypes, m_Objects, "Objects", XVT_Interface));
    return cls->FinishSchema();
}

ZefResult BfShapeV1::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BfShapeV1, m_Width, "Width", XVT_Uint32));
    cls->Add(ZEF_FIELD(BfShapeV1, m_OldFlag, "OldFlag", XVT_Uint16));
    cls->Add(ZEF_FIELD(BfShapeV1, m_Height, "Height", XVT_Uint32));
    return cls->FinishSchema();
}

ZefResult BfShape::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BfShape, m_Width, "Width", XVT_Uint32));
    // No member backs this entry, but it keeps the place of the two old bytes. With Width 11,
    // OldFlag 0x7777 and Height 22 in a layout 1 file, leaving it out would make Height start at
    // the 0x7777.
    cls->Add(ZEF_OBSOLETE_FIELD("OldFlag", XVT_Uint16, nullptr, kDroppedIn2));
    cls->Add(ZEF_FIELD(BfShape, m_Height, "Height", XVT_Uint32));
    // A layout 1 file has no bytes for Depth, so the object keeps the 9 it was constructed with.
    cls->Add(ZEF_FIELD_EX(BfShape, m_Depth, "Depth", XVT_Uint32, 0, nullptr, kNewIn2), 9);
    return cls->FinishSchema();
}

ZefResult BfFixupRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BfFixupRecord, m_Priority, "Priority", XVT_Int32));
    return cls->FinishSchema();
}

ZefResult BfFixupRecord::Read(XObjectInputStream* stream)
{
    // The fields must be loaded first, because the registration below passes m_Priority by value.
    ZefResult r = XContainer::Read(stream);
    if (ZefFailed(r))
        return r;
    (void)stream->RegisterFixup( // a reader always takes a fix-up
        this,
        [](void* context, XObjectInputStream* stream) -> ZefResult {
            auto* self = static_cast<BfFixupRecord*>(context);
            // The log keeps bare addresses without references, so compare them while the loaded
            // graph is alive. It also grows from load to load until a test clears it.
            sLog.emplace_back(self->m_Priority, self);
            // Priority 99 registers one more fix-up from inside its own.
            if (self->m_Priority == 99)
                (void)stream->RegisterFixup(
                    self,
                    [](void* c, XObjectInputStream*) -> ZefResult {
                        // This waits until the running pass is over, although 100 is the highest
                        // number: children with priorities 1 and 99 log 99, 1, 100.
                        sLog.emplace_back(100, c);
                        return S_OK;
                    },
                    100);
            return S_OK;
        },
        m_Priority);
    return r;
}

// The counter lives in the object and is never reset here, so successive passes produce "write 1",
// "write 2" and so on, even across separate saves.
ZefResult BfFickle::Write(XObjectOutputStream* stream)
{
    const ZefResult r = XContainer::Write(stream);
    if (ZefFailed(r))
        return r;
    XString text;
    (void)text.Format("write %d", ++m_Writes); // a few characters: they always fit
    return stream->WriteString(&text, "Text", false);
}

namespace {
// A class missing from this table is neither counted, emptied nor searched for references by the
// functions below.
XContainerClass* const kClasses[] = {&BfEmpty::sClass, &BfNode::sClass,        &BfAllTypes::sClass, &BfShapeV1::sClass,
                                     &BfShape::sClass, &BfFixupRecord::sClass, &BfFickle::sClass};
} // namespace

int BfLiveCount()
{
    int n = 0;
    for (XContainerClass* cls : kClasses)
        n += cls->GetLiveCount();
    return n;
}

// Emptying the survivors breaks cycles that releasing the root cannot. Take a and b holding each
// other, one reference each: pinning makes it two each, blanking a drops b to one, blanking b
// drops a to one, and the last loop frees both. A null root just skips the first release.
void BfReleaseAll(ZefObjectBase* root)
{
    if (root != nullptr)
        root->Release();
    std::vector<XContainer*> live;
    for (XContainerClass* cls : kClasses) {
        // The instances are collected before anything is released, since freeing an object changes
        // the list being walked.
        std::lock_guard<ZefLock> lock(cls->InstanceLock());
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance())
            live.push_back(static_cast<XContainer*>(o));
    }
    // All are pinned before the first is emptied; otherwise clearing one object's links could free
    // another that is still waiting in the vector.
    for (XContainer* c : live)
        c->AddRef();
    for (XContainer* c : live) {
        // The blank must be of the object's own class, so that the copy replaces derived fields
        // such as Objects as well as the inherited links.
        ZefObjectBase* blank = c->GetClass()->CreateInstance();
        blank->AddRef();
        (void)XContainer::CopyFields(c, static_cast<XContainer*>(blank)); // same class: copies over whole
        blank->Release();
    }
    for (XContainer* c : live)
        c->Release();
}

// Adds up the references that live objects give each other and compares the sums with the real
// counts. Each object or list with a surplus adds one, however large the surplus: a kept root
// gives 1, and an extra reference on its child list makes it 2.
int BfHeldFromOutside()
{
    std::vector<ZefObjectBase*> live;
    for (XContainerClass* cls : kClasses) {
        std::lock_guard<ZefLock> lock(cls->InstanceLock());
        for (ZefObjectBase* o = cls->FirstInstance(); o != nullptr; o = o->NextInstance())
            live.push_back(o);
    }
    // References the live objects hold: their links, and the elements of each list once (a list
    // may be shared by several objects, and counts its elements once).
    std::map<const ZefObjectBase*, int64_t> inside;
    // Keyed by block, because copied lists can share one. A block's reference count should equal
    // the number of fields that point to it.
    std::map<const MFieldBlock*, int64_t> listHolders;
    // True when the elements are XContainer pointers, false when they are ZefObjectBase pointers.
    std::map<const MFieldBlock*, bool> listOfContainers;
    for (ZefObjectBase* o : live) {
        // Among the listed classes, just BfNode and those derived from it have fields that link to
        // other objects.
        if (!o->GetClass()->IsDerivedFrom(&BfNode::sClass))
            continue;
        const auto* node = static_cast<const BfNode*>(o);
        if (node->m_Next != nullptr)
            ++inside[node->m_Next];
        ++listHolders[node->m_Children.GetBlock()];
        listOfContainers[node->m_Children.GetBlock()] = true;
        if (o->GetClass()->IsDerivedFrom(&BfAllTypes::sClass)) {
            const auto* all = static_cast<const BfAllTypes*>(o);
            ++listHolders[all->m_Objects.GetBlock()];
            listOfContainers[all->m_Objects.GetBlock()] = false;
        }
    }
    int held = 0;
    for (const auto& [block, holders] : listHolders) {
        // Empty lists share this block, so its count says nothing about the graph, and it has no
        // elements to follow.
        if (block->IsSharedEmpty())
            continue;
        if (int64_t(block->GetRefCount()) > holders)
            ++held;
        // Elements are counted once per block and not per holder: two lists sharing a block with
        // one child give that child one reference.
        for (uint32_t i = 0; i < block->GetCount(); ++i) {
            // Each pointer is read as the type it was stored with and only then converted to the
            // base, so the cast can adjust the address if needed.
            const ZefObjectBase* element =
                listOfContainers[block]
                    ? static_cast<const ZefObjectBase*>(reinterpret_cast<XContainer* const*>(block->Elements())[i])
                    : reinterpret_cast<ZefObjectBase* const*>(block->Elements())[i];
            // Lists may contain null entries, which hold nothing.
            if (element != nullptr)
                ++inside[element];
        }
    }
    // An object that nothing links to gets 0 from the map, so a single reference already marks it
    // as held. One in a closed cycle, with one reference and one link, does not count.
    for (ZefObjectBase* o : live)
        if (int64_t(o->GetRefCount()) > inside[o])
            ++held;
    return held;
}
