/*
 * Shows a landscape as a small turning scene. Initialising builds a root instance from a custom
 * resource that is just an empty group, then hangs a light, the preview heightmap's terrain and a
 * water model on it. Each update turns the root one step and swings the light with it, and piece
 * models are added through MakePieceModel, which needs the root to exist. The root, light, terrain
 * and water are held together and released together, at clean-up, on destruction or before a
 * rebuild.
 */
#include "code/brantle/land/generators/RandomLandPreviewGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/HeightmapPresentation.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"

#include <cmath>

namespace {

// The two colours of the preview light (red first): a dark blue below, a warm light above.
constexpr float kShadowColour[3] = {77.0f, 78.0f, 145.0f};
// Reached as the sum of ambient and full diffuse light: DiffuseColour is this less the shadow
// colour.
constexpr float kLitColour[3] = {253.0f, 246.0f, 219.0f};
constexpr float kQuarterTurn = 1.5707964f;
// The light leans this far about x from the horizontal turn.
constexpr float kLightTilt = 0.62831855f;
// The resource's own bin (the world's, as the heightmap terrain's) when "ZND.PreviewScene" is 0.
constexpr uint8_t kPreviewDefaultBin = 5;

template <class T> ZefPtr<T> PreviewNew()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// The bin of "ZND.PreviewScene"; 0 (or none) is the resource's own.
SceneBinIndex PreviewSceneBin()
{
    // Only 1 to 254 are taken as a bin; a negative value, or 255 and above, falls back to the
    // default just as 0 does.
    int32_t bin = 0;
    (void)ZNGetDataInt("ZND.PreviewScene", &bin); // none: the resource's default
    return bin > 0 && bin < 255 ? SceneBinIndex(bin) : kDefaultSceneBin;
}

} // namespace

// Ties the resource name to the two callbacks below, so that CreateInstance(kRootResource) in
// BuildPreview can make the root. The row has to be registered before a preview is built.
ZefCustomResourceRow RandomLandPreviewRootRow(SectionId section)
{
    return {RandomLandPreviewGraphicEntity::kRootResource,
            section,
            kPreviewDefaultBin,
            &RandomLandPreviewGraphicEntity::LoadResource,
            &RandomLandPreviewGraphicEntity::BuildScene,
            nullptr,
            0};
}

ZEF_IMPLEMENT_CLASS(RandomLandPreviewGraphicEntity, Entity)

RandomLandPreviewGraphicEntity::RandomLandPreviewGraphicEntity() = default;

RandomLandPreviewGraphicEntity::~RandomLandPreviewGraphicEntity()
{
    ReleasePreview();
}

ZefResult RandomLandPreviewGraphicEntity::LoadResource(XCustomDescriptor* descriptor)
{
    return descriptor->SetRootNode(PreviewNew<XGroup>().Get());
}

// Every instance gets a new group of its own, so a light added to one root does not show up under
// another.
ZefResult RandomLandPreviewGraphicEntity::BuildScene(XCustomInstance* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    return instance->SetNode(PreviewNew<XGroup>().Get());
}

// The base class initialises first, and if it fails no preview is built. At clean-up the order is
// reversed: the preview goes before the base class handles the message. A preview that could not
// be built does not fail the initialising, as the task then simply has nothing to show.
ZefResult RandomLandPreviewGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        BuildPreview();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ReleasePreview();
        return Entity::HandleMessage(message);
    }
    return Entity::HandleMessage(message);
}

int32_t RandomLandPreviewGraphicEntity::Update(uint32_t)
{
    // The turn is a fixed step for each call; the time passed in is not used.
    Turn();
    return kTurnMs;
}

// The flat direction swings from +z at y = 0 to +x at a quarter turn, always dipping by 0.5 before
// normalising: at 0 it is (0, -0.5, 1), which becomes about (0, -0.447, 0.894). The tilt comes
// last and about the fixed x axis, so it does not swing round with y.
XVector3 RandomLandPreviewGraphicEntity::LightDirection(float y)
{
    float s = 0.0f, c = 1.0f;
    ZefDetSinCos(kQuarterTurn - y, s, c);
    XVector3 flat{c, -0.5f, s};
    flat.Normalise();
    XMatrix43 tilt;
    tilt.SetRotationAxis(XVector3{1.0f, 0.0f, 0.0f}, kLightTilt);
    XVector3 turned;
    turned.TransformPoint(flat, tilt);
    return turned;
}

XVector3 RandomLandPreviewGraphicEntity::AmbientColour()
{
    return {kShadowColour[0] / 255.0f, kShadowColour[1] / 255.0f, kShadowColour[2] / 255.0f};
}

// The difference of the two colours, because ambient and diffuse add up: red is (253 - 77) / 255 =
// 0.690, and with the ambient 77 / 255 = 0.302 a fully lit face reaches 253 / 255 = 0.992.
XVector3 RandomLandPreviewGraphicEntity::DiffuseColour()
{
    return {(kLitColour[0] - kShadowColour[0]) / 255.0f, (kLitColour[1] - kShadowColour[1]) / 255.0f,
            (kLitColour[2] - kShadowColour[2]) / 255.0f};
}

void RandomLandPreviewGraphicEntity::BuildPreview()
{
    // A second initialising would otherwise leave the old terrain and water attached to a root
    // that is being replaced.
    ReleasePreview();
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return;
    const SceneBinIndex bin = PreviewSceneBin();
    XGraphicalInstanceCore* root = nullptr;
    if (ZefFailed(grm->CreateInstance(kRootResource, &root, bin, false)) || root == nullptr)
        return; // the creation says why
    m_Root.Attach(root);
    (void)m_Root->SetScale(kRootScale, kRootScale, kRootScale, false); // refused: drawn full size

    m_Light = PreviewNew<XDirectionalLight>();
    m_Light->m_Enable = true;
    m_Light->m_AmbientColor = AmbientColour();
    m_Light->m_DiffuseColor = DiffuseColour();
    m_Light->m_SpecularColor = {0.0f, 0.0f, 0.0f};
    m_Light->m_Direction = LightDirection(0.0f);
    // Both the instance kind and the node's class are checked before their casts; if either
    // differs, the light is made but lights nothing.
    if (m_Root->GetKind() == kResourceKindCustom)
        if (auto* group = static_cast<XCustomInstance*>(m_Root.Get())->GetNode())
            if (group->GetClass()->IsDerivedFrom(&XGroup::sClass))
                (void)static_cast<XGroup*>(group)->AddChild(m_Light.Get()); // a full group: unlit

    // The preview heightmap's terrain turns with the root.
    HeightmapPresentation* presentation = GetHeightmapPresentation();
    // The cast gives null when there is no presentation or it is of another class, and the preview
    // then goes on without terrain.
    auto* heightmap = dynamic_cast<HeightmapGraphicEntity*>(presentation);
    if (heightmap != nullptr && heightmap->GetDrawable() != nullptr) {
        // The terrain is shared with the heightmap entity, not made here, which is why
        // ReleasePreview detaches and hides it rather than just dropping it.
        m_Terrain = ZefPtr<XGraphicalInstanceCore>(heightmap->GetDrawable());
        (void)m_Root->AttachChild(m_Terrain.Get(), "");
        // Its owner may have hidden it: alone it stands full size wherever it was made.
        (void)m_Terrain->SetVisible(true); // looks only
    }
    XGraphicalInstanceCore* water = nullptr;
    if (ZefSucceeded(grm->CreateInstance(kWaterResource, &water, bin, false)) && water != nullptr) {
        m_Water.Attach(water);
        (void)m_Root->AttachChild(m_Water.Get(), "");
    }
}

// Children are detached while the root is still held, and the terrain is hidden because its owner
// may keep it alive, where it would stand alone at full size. Calling this again, or with nothing
// built, does nothing.
void RandomLandPreviewGraphicEntity::ReleasePreview()
{
    if (m_Root) {
        for (XGraphicalInstanceCore* child : {m_Terrain.Get(), m_Water.Get()})
            if (child != nullptr)
                (void)m_Root->DetachChild(child); // not attached: nothing to undo
        if (m_Terrain)
            (void)m_Terrain->SetVisible(false); // looks only
    }
    m_Terrain.Reset();
    m_Water.Reset();
    m_Light.Reset();
    m_Root.Reset();
}

void RandomLandPreviewGraphicEntity::Turn()
{
    if (!m_Root)
        return;
    // The preview heightmap went (its terrain with it): the root lets go of what it showed.
    if (m_Terrain) {
        // The presentation is looked up afresh on each turn, since the heightmap can be replaced
        // as well as removed; a different drawable counts as gone too. The new one is not picked
        // up here.
        auto* heightmap = dynamic_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
        if (heightmap == nullptr || heightmap->GetDrawable() != m_Terrain.Get()) {
            (void)m_Root->DetachChild(m_Terrain.Get()); // attached when kept
            (void)m_Terrain->SetVisible(false);         // looks only
            m_Terrain.Reset();
        }
    }
    const float* rotation = m_Root->GetRotation();
    const float y = rotation[1] + kTurnStep;
    if (m_Water)
        (void)m_Water->SetScale(kWaterScale, kWaterScale, kWaterScale, false); // refused: its own size
    (void)m_Root->SetRotation(rotation[0], y, rotation[2], false);             // refused: it stands still
    // The angle is read back instead of using y, so when the rotation is refused the light stays
    // in step with the root that stood still.
    m_Turn = m_Root->GetRotation()[1];
    if (m_Light)
        m_Light->m_Direction = LightDirection(m_Turn);
}

// Makes a model, places it and hangs it under the root, giving the caller one reference. On
// failure *made is null, so the caller has nothing to release; without a root, as in a match with
// no graphics, it returns E_FAIL.
ZefResult RandomLandPreviewGraphicEntity::MakePieceModel(const char* resource, const XVector3& at,
                                                         const XVector3& angles, const XVector3& size,
                                                         XGraphicalInstanceCore** made)
{
    if (made == nullptr)
        return E_POINTER;
    *made = nullptr;
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (!m_Root || grm == nullptr)
        return E_FAIL;
    XGraphicalInstanceCore* created = nullptr;
    // The root's own bin is used instead of reading "ZND.PreviewScene" again, so a piece lands in
    // the same scene as the root even if that value has changed since.
    if (ZefFailed(grm->CreateInstance(resource, &created, m_Root->GetBin(), false)) || created == nullptr)
        return E_FAIL;
    ZefPtr<XGraphicalInstanceCore> instance;
    instance.Attach(created);
    (void)instance->SetPosition(at.x, at.y, at.z, false);             // looks only
    (void)instance->SetRotation(angles.x, angles.y, angles.z, false); // as above
    (void)instance->SetScale(size.x, size.y, size.z, false);          // as above
    // If the root refuses the child, the local pointer still owns the model and frees it on
    // return; Detach gives that ownership away only on success.
    if (ZefFailed(m_Root->AttachChild(instance.Get(), "")))
        return E_FAIL;
    *made = instance.Detach();
    return S_OK;
}
