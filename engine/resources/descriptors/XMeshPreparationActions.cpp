/*
 * Supplies three graph walks used on meshes: one gives shaders a lighting attribute, one gives
 * them fog, and one removes vertex data that the mesh flags make unnecessary. Each action has a
 * table that pairs node classes with static handlers, and a handler casts the action it is passed
 * to reach its settings. The setters must be called before the walk. The clean-up walk also
 * carries marks from a shape's shader to its geometry, so its result depends on the order of the
 * visit.
 */
#include "engine/resources/descriptors/XMeshPreparationActions.h"

#include "engine/resources/instances/XMeshResource.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XCubeTextureMap.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/graph/XShape.h"

namespace {

// Null slots are skipped, and an attribute of a derived class counts as a match.
bool HasAttributeOf(MFieldRefArray<XAttribute>& attributes, const ZefClass& cls)
{
    for (uint32_t i = 0; i < attributes.GetCount(); ++i)
        if (attributes[i] != nullptr && attributes[i]->GetClass()->IsDerivedFrom(&cls))
            return true;
    return false;
}

bool IsA(XContainer* object, const ZefClass& cls)
{
    return object != nullptr && object->GetClass()->IsDerivedFrom(&cls);
}

} // namespace

ZEF_IMPLEMENT_CLASS(XMeshLightingAction, XAction)
ZEF_IMPLEMENT_CLASS(XMeshFogAction, XAction)
ZEF_IMPLEMENT_CLASS(XMeshCleanupAction, XAction)

namespace {
// A null row ends each of these tables.
const XActionMethodRow kLightingRows[] = {
    {&XSimpleShader::kClassGuid, &XMeshLightingAction::LightShader, kActionModeInherit, 0},
    {&XMultiTexShader::kClassGuid, &XMeshLightingAction::LightShader, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kFogRows[] = {
    {&XSimpleShader::kClassGuid, &XMeshFogAction::FogShader, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
// Environment map shaders and cube textures share one handler, as either sets the same mark.
const XActionMethodRow kCleanupRows[] = {
    {&XShape::kClassGuid, &XMeshCleanupAction::VisitShape, kActionModeInherit, 0},
    {&XLightingEnable::kClassGuid, &XMeshCleanupAction::VisitLighting, kActionModeInherit, 0},
    {&XEnvironmentMapShader::kClassGuid, &XMeshCleanupAction::VisitEnvironmentMap, kActionModeInherit, 0},
    {&XCubeTextureMap::kClassGuid, &XMeshCleanupAction::VisitEnvironmentMap, kActionModeInherit, 0},
    {&XGeoSet::kClassGuid, &XMeshCleanupAction::VisitGeoSet, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XMeshLightingAction, kLightingRows)
ZEF_ACTION_METHODS(XMeshFogAction, kFogRows)
ZEF_ACTION_METHODS(XMeshCleanupAction, kCleanupRows)

XMeshLightingAction::~XMeshLightingAction() = default;

ZefResult XMeshLightingAction::SetLighting(XAttribute* lighting)
{
    m_lighting = lighting;
    return S_OK;
}

ZefResult XMeshLightingAction::LightShader(XAction* action, XContainer* shader)
{
    XAttribute* lighting = static_cast<XMeshLightingAction*>(action)->m_lighting.Get();
    // Nothing to add when no attribute was set, which is also the state Prepare leaves behind.
    if (lighting == nullptr)
        return S_OK;
    // Both shader classes arrive here and each has its own attribute array, so the class picks the
    // cast. The other branch relies on kLightingRows naming only these two classes; a third row
    // would need its own case.
    if (IsA(shader, XMultiTexShader::sClass)) {
        auto* multi = static_cast<XMultiTexShader*>(shader);
        // Cannot fail below an array's limit.
        if (!HasAttributeOf(multi->m_Attributes, XLightingEnable::sClass))
            (void)multi->m_Attributes.Append(lighting);
    } else {
        auto* simple = static_cast<XSimpleShader*>(shader);
        // A shader's own lighting attribute is respected, whether on or off. The test also keeps a
        // shader reached through several shapes from getting the attribute twice.
        if (!HasAttributeOf(simple->m_Attributes, XLightingEnable::sClass))
            (void)simple->m_Attributes.Append(lighting);
    }
    return S_OK;
}

XMeshFogAction::~XMeshFogAction() = default;

ZefResult XMeshFogAction::SetFog(XFog* fog)
{
    m_fog = fog;
    return S_OK;
}

ZefResult XMeshFogAction::FogShader(XAction* action, XContainer* shader)
{
    XFog* fog = static_cast<XMeshFogAction*>(action)->m_fog.Get();
    auto* simple = static_cast<XSimpleShader*>(shader);
    // The test uses the class of the fog given, so a shader that already has fog of that class or
    // a derived one keeps it.
    if (fog != nullptr && !HasAttributeOf(simple->m_Attributes, *fog->GetClass()))
        (void)simple->m_Attributes.Append(fog);
    return S_OK;
}

XMeshCleanupAction::~XMeshCleanupAction() = default;

ZefResult XMeshCleanupAction::SetMeshFlags(uint16_t flags)
{
    m_meshFlags = flags;
    return S_OK;
}

ZefResult XMeshCleanupAction::VisitShape(XAction* action, XContainer* shape)
{
    auto* self = static_cast<XMeshCleanupAction*>(action);
    // The marks belong to one shape; without the reset, a shader seen earlier would decide what
    // the next shape's geometry keeps.
    self->m_lightingOffSeen = false;
    self->m_environmentMapSeen = false;
    // The shader first, so that its marks hold when the geometry is reached.
    return action->VisitAsRoot(shape);
}

ZefResult XMeshCleanupAction::VisitLighting(XAction* action, XContainer* lighting)
{
    // Only ever sets the mark: one disabled attribute is enough for the shape, and an enabled one
    // met later does not undo it.
    if (!static_cast<XLightingEnable*>(lighting)->m_Enable)
        static_cast<XMeshCleanupAction*>(action)->m_lightingOffSeen = true;
    return S_OK;
}

ZefResult XMeshCleanupAction::VisitEnvironmentMap(XAction* action, XContainer* container)
{
    // The mark is set before the walk goes on below, so it already holds for whatever is met
    // there.
    static_cast<XMeshCleanupAction*>(action)->m_environmentMapSeen = true;
    return action->VisitAsRoot(container);
}

ZefResult XMeshCleanupAction::VisitGeoSet(XAction* action, XContainer* container)
{
    auto* self = static_cast<XMeshCleanupAction*>(action);
    auto* set = static_cast<XGeoSet*>(container);
    const bool constant = IsA(set->m_ColorSet, XConstColorSet::sClass);
    // A missing colour set counts as neither constant nor varying.
    const bool varying = set->m_ColorSet != nullptr && !constant;
    const uint8_t marks = set->GetInternalFlags();
    // Changes this one mark and leaves the other bits alone. It reflects the colour set found on
    // entry, before the step below may remove it.
    set->SetInternalFlags(uint8_t(varying ? (marks | kVaryingColoursMark) : (marks & ~kVaryingColoursMark)));
    if (self->m_meshFlags & XMeshResource::kFlagLit) {
        // Varying colours go only if none of the reasons to keep them holds. With just kFlagLit
        // set, a transparency other than 1 and no disabled lighting seen, a varying set gives keep
        // = false and is removed; a constant set gives keep = true through !varying.
        const bool keep = (self->m_meshFlags & XMeshResource::kFlagInstanceColour) || set->GetTransparency() == 1 ||
                          self->m_lightingOffSeen || !varying;
        if (!keep)
            set->SetColorSet(nullptr);
    } else if (!(self->m_meshFlags & XMeshResource::kFlagKeepNormals) && !self->m_environmentMapSeen) {
        // Normals go only from unlit meshes without kFlagKeepNormals. Environment mapping computes
        // reflections from normals, so a shape marked for it keeps them.
        set->SetNormalSet(nullptr);
    }
    return S_OK;
}
