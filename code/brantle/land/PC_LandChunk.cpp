/*
 * Describes the chunk's working state to the engine's class system and gives up the objects it
 * refers to. Schema registers the fields by name, offset and value type, through two helpers that
 * mark them transient, and the destructor drops the object references.
 */
#include "code/brantle/land/PC_LandChunk.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Container fields pass one of these as their extra data to name the class they refer to. Both
// geometry fields use XNode.
const XContainerRefInfo kNodeClass = {"XNode", {nullptr, nullptr}};
const XContainerRefInfo kLandChunkColorSetClass = {"XColorSet", {nullptr, nullptr}};
const XContainerRefInfo kCoordSetClass = {"XCoordSet", {nullptr, nullptr}};

// The descriptor keeps the addresses of type and extra, not copies, so both must outlive it; that
// is why the class references above are file constants. Plain values leave extra null.
XFieldDescriptor Transient(const char* name, size_t offset, const XValueType& type, const void* extra = nullptr)
{
    return XFieldDescriptor{name, ZefFieldWord(offset, kFieldTransient), &type, extra, nullptr};
}

// Adds the array flag to the transient one; its descriptors are registered with AddMField, not
// Add.
XFieldDescriptor TransientArray(const char* name, size_t offset, const XValueType& type)
{
    return XFieldDescriptor{name, ZefFieldWord(offset, kFieldArray | kFieldTransient), &type, nullptr, nullptr};
}

} // namespace

ZEF_IMPLEMENT_CLASS(PC_LandChunk, LandChunk, .Schema = true)

PC_LandChunk::~PC_LandChunk()
{
    // The members are raw pointers that release nothing by themselves, so each reference is given
    // up by replacing it with null. A new object field needs its own line here.
    ZefReplaceRef(m_HighDetailGeometry, nullptr);
    ZefReplaceRef(m_FringeGeometry, nullptr);
    ZefReplaceRef(m_QuickAccessColorSet, nullptr);
    ZefReplaceRef(m_QuickAccessCoordSet, nullptr);
}

ZefResult PC_LandChunk::Schema(XContainerClass* cls)
{
    using C = PC_LandChunk;
    cls->Add(Transient("HighDetailGeometry", ZEF_FIELD_OFFSET(C, m_HighDetailGeometry), XVT_Container, &kNodeClass));
    cls->Add(Transient("FringeGeometry", ZEF_FIELD_OFFSET(C, m_FringeGeometry), XVT_Container, &kNodeClass));
    // The second argument repeats the member's initialiser in the class, so the two must be
    // changed together.
    cls->Add(Transient("Flags", ZEF_FIELD_OFFSET(C, m_Flags), XVT_Uint8), 0);
    cls->AddMField(TransientArray("ShadowCache", ZEF_FIELD_OFFSET(C, m_ShadowCache), XVT_Uint32));
    cls->AddMField(TransientArray("ShadingVoxelIds", ZEF_FIELD_OFFSET(C, m_ShadingVoxelIds), XVT_Uint16));
    cls->AddMField(
        TransientArray("PointLightShadingVoxelIds", ZEF_FIELD_OFFSET(C, m_PointLightShadingVoxelIds), XVT_Uint16));
    cls->Add(Transient("VerticesToShadow", ZEF_FIELD_OFFSET(C, m_VerticesToShadow), XVT_Uint16), 0);
    cls->Add(Transient("VertexCount", ZEF_FIELD_OFFSET(C, m_VertexCount), XVT_Uint16), 0);
    cls->Add(Transient("SiblingVertexCount", ZEF_FIELD_OFFSET(C, m_SiblingVertexCount), XVT_Uint16), 0);
    cls->Add(Transient("QuickAccessColorSet", ZEF_FIELD_OFFSET(C, m_QuickAccessColorSet), XVT_Container,
                       &kLandChunkColorSetClass));
    cls->Add(
        Transient("QuickAccessCoordSet", ZEF_FIELD_OFFSET(C, m_QuickAccessCoordSet), XVT_Container, &kCoordSetClass));
    cls->Add(Transient("RoofFloorTextureCentre", ZEF_FIELD_OFFSET(C, m_RoofFloorTextureCentre), XVT_Vector2f));
    cls->Add(Transient("WallTextureCentre", ZEF_FIELD_OFFSET(C, m_WallTextureCentre), XVT_Vector2f));
    cls->Add(Transient("HeightmapShadowCoverage", ZEF_FIELD_OFFSET(C, m_HeightmapShadowCoverage), XVT_Uint32), 0);
    cls->AddMField(TransientArray("FringeSourceIndices", ZEF_FIELD_OFFSET(C, m_FringeSourceIndices), XVT_Uint16));
    // Not 0 like the other numbers, since 255 is the value that means no point light.
    cls->Add(Transient("PointLightIndex", ZEF_FIELD_OFFSET(C, m_PointLightIndex), XVT_Uint8), 255);
    // Comes last, once every field has been added, and its result is what Schema returns.
    return cls->FinishSchema();
}
