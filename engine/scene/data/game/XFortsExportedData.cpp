/*
 * Describes the level data to the class system and checks the loaded effect references. Schema
 * adds single values with a default and arrays through descriptors without one, and two of the
 * arrays carry a layout version. Read runs the base read first and then verifies the classes of
 * the objects in SceneryEffects. The related arrays form groups by name prefix, and nothing here
 * compares their lengths.
 */
#include "engine/scene/data/game/XFortsExportedData.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Names the class that SceneryEffects entries refer to; its address goes into the descriptor in
// Schema, so it must outlive that call.
const XContainerRefInfo kSceneryEffectsRef = {"XSceneryEffectData", {nullptr, nullptr}};
} // namespace

// Version 3 matches the highest layout tag used in Schema, kFromVersion3 on SceneryEffects.
ZEF_IMPLEMENT_CLASS(XFortsExportedData, XContainer, .Schema = true, .Version = 3)

ZefResult XFortsExportedData::Schema(XContainerClass* cls)
{
    // The defaults of the single values repeat the member initialisers in the class, so a change
    // to one needs the same change to the other.
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_Epoch, "Epoch", XVT_Uint8, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_FogNear, "FogNear", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_FogFar, "FogFar", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_FogType, "FogType", XVT_Uint8, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_SkyBoxType, "SkyBoxType", XVT_Uint8, 0, nullptr, nullptr), 0);
    {
        // The default is passed by address, so it is static and stays valid after Schema returns.
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        // Add can return null, so the default is set only on a field that was really created.
        if (XField* f = cls->Add(
                ZEF_FIELD_EX(XFortsExportedData, m_SkyBoxPosition, "SkyBoxPosition", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_WaterType, "WaterType", XVT_Uint8, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XFortsExportedData, m_WaterHeight, "WaterHeight", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    // The three RefPoint arrays belong together: entry i of each holds the name, position and
    // orientation of one reference point.
    cls->AddMField(XFieldDescriptor{"RefPointName",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_RefPointName), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    // Points in space are described as Coord3f, while orientations and extents use Vector3f,
    // although the members are XVector3 in both cases.
    cls->AddMField(XFieldDescriptor{"RefPointPosition",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_RefPointPosition), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "RefPointOrientation", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_RefPointOrientation), kFieldArray),
        &XVT_Vector3f, nullptr, nullptr});
    // From here to BPBuildingConnections, the arrays describe building points, again with one
    // index per point.
    cls->AddMField(XFieldDescriptor{"BPName", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPName), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"BPPosition",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPPosition), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    // The member stores uint8_t elements but is described as Boolean, so its values stand for true
    // or false.
    cls->AddMField(XFieldDescriptor{
        "BPVictoryLocation", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPVictoryLocation), kFieldArray),
        &XVT_Boolean, nullptr, nullptr});
    // This type is signed, unlike the bonus type below, so negative values can be stored.
    cls->AddMField(XFieldDescriptor{"BPBuildingType",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBuildingType), kFieldArray),
                                    &XVT_Int8, nullptr, nullptr});
    // The last argument ties the array to the layouts that contain it. Code that uses this array
    // must allow for data from layout 1, which has no bonus types.
    cls->AddMField(XFieldDescriptor{"BPBonusType",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBonusType), kFieldArray),
                                    &XVT_Uint8, nullptr, XSceneMetadata::kFromVersion2});
    cls->AddMField(XFieldDescriptor{"BPBuildingName",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBuildingName), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "BPBuildingPlayerId", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBuildingPlayerId), kFieldArray),
        &XVT_Int32, nullptr, nullptr});
    // One float per building, whereas a reference point has a whole vector for its orientation.
    cls->AddMField(
        XFieldDescriptor{"BPBuildingOrientation",
                         ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBuildingOrientation), kFieldArray),
                         &XVT_Float32, nullptr, nullptr});
    cls->AddMField(
        XFieldDescriptor{"BPBuildingConnections",
                         ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_BPBuildingConnections), kFieldArray),
                         &XVT_Uint8, nullptr, nullptr});
    // Spheres and boxes are separate sets, each with its own index: a sphere has name, position
    // and radius, a box has name, position and extents. The descriptors of the two sets alternate,
    // so the order here does not show which arrays belong together.
    cls->AddMField(XFieldDescriptor{
        "PhantomSphereName", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomSphereName), kFieldArray),
        &XVT_String, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"PhantomBoxName",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomBoxName), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    cls->AddMField(
        XFieldDescriptor{"PhantomSpherePosition",
                         ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomSpherePosition), kFieldArray),
                         &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "PhantomBoxPosition", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomBoxPosition), kFieldArray),
        &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "PhantomSphereRadius", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomSphereRadius), kFieldArray),
        &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "PhantomBoxExtents", ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_PhantomBoxExtents), kFieldArray),
        &XVT_Vector3f, nullptr, nullptr});
    // This array needs both extra arguments: the reference info for the class of its entries and
    // the tag for the layout that introduced it.
    cls->AddMField(XFieldDescriptor{"SceneryEffects",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XFortsExportedData, m_SceneryEffects), kFieldArray),
                                    &XVT_Container, &kSceneryEffectsRef, XSceneMetadata::kFromVersion3});
    return cls->FinishSchema();
}

ZefResult XFortsExportedData::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    // A failed base read ends here, before the references are looked at.
    if (ZefFailed(result))
        return result;
    // Any failure of the check becomes E_NOINTERFACE; the values already read stay in the object.
    if (ZefFailed(ZefCheckReferenceArray(m_SceneryEffects, XSceneryEffectData::sClass, "SceneryEffects")))
        result = E_NOINTERFACE;
    return result;
}
