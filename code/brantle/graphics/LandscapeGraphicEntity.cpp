/*
 * Keeps the drawn side of the landscape: material textures, the land's node in the world scene
 * bin, point lights, particle emitters and decorations. Initialise makes the mesh builder, sizes
 * the light slots and registers the entity as the land's presentation; after that most work is
 * only queued on the builder, and Update flushes it frame by frame. Lights, decorations and
 * emitters are known to callers by a slot index, a handle or an id, and stale or unknown ones are
 * mostly ignored. CleanUp undoes all of it, and only for the entity that is currently the live
 * one.
 */
#include "code/brantle/graphics/LandscapeGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/graphics/DistributedRaycastGraphicService.h"
#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalSceneBins.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Set by the constructor and again by Initialise, cleared by CleanUp. CleanUp and
// CreateDetailInstance compare it with this, so an entity that has been cleaned up or replaced
// does nothing there.
LandscapeGraphicEntity* gLiveLandscapeGraphic = nullptr;
// The world's scene bin, where the land's shape lists hang.
constexpr uint32_t kLandWorldSceneBin = 5;
constexpr uint32_t kLandFlushBudget = 10;
// Decoration handles: counted over the process, never 0, never reused.
uintptr_t gLandDetailHandles = 0;

// A decoration's looping clip: "Go" after a random part of its length, so that trees do not sway
// in step; else "GoSync" at once, so that those do.
void LandDetailStartClip(XMeshInstance* mesh)
{
    uint32_t clip = 0;
    float delay = 0.0f;
    // "Go" is tried first and alone gets a delay; the "GoSync" branch leaves it at 0. A mesh with
    // neither clip returns before anything is played.
    if (ZefSucceeded(mesh->FindAnim("Go", &clip)))
        delay = ZefGraphicsRandomFloat() * mesh->GetAnimLengthByIndex(clip);
    else if (ZefFailed(mesh->FindAnim("GoSync", &clip)))
        return;
    int32_t handle = -1;
    // A model whose clip will not play stands still.
    (void)mesh->PlayAnimByIndex(clip, &handle, 1.0f, delay > 0.0f && std::isfinite(delay) ? delay : 0.0f, 0.0f, true,
                                false);
}

// A hidden instance of the named resource and, for a bitmap, its texture; null texture otherwise.
XTextureStage* LandMaterialTexture(const std::string& name, ZefPtr<XGraphicalInstanceCore>* slot)
{
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    // An empty name is refused before the resource manager is asked, so a blank table cell never
    // makes an instance.
    if (grm == nullptr || name.empty())
        return nullptr;
    XGraphicalInstanceCore* instance = nullptr;
    if (ZefSucceeded(grm->CreateInstance(name.c_str(), &instance, kDefaultSceneBin, false)) && instance != nullptr) {
        slot->Attach(instance);
        (void)instance->SetVisible(false);
    }
    // Read back from the slot rather than from the new instance, so after a failed creation
    // whatever the slot held before is used. LoadMaterials empties its slots first, which makes a
    // failure there give null.
    XGraphicalInstanceCore* held = slot->Get();
    if (held == nullptr || held->GetKind() != kResourceKindBitmap)
        return nullptr;
    XContainer* texture = static_cast<XBitmapInstance*>(held)->GetTexture();
    // The class is checked before the downcast below, because GetTexture returns only a general
    // container.
    if (texture == nullptr || !texture->GetClass()->IsDerivedFrom(&XTextureStage::sClass))
        return nullptr;
    return static_cast<XTextureStage*>(texture);
}

// The image of a bitmap resource, through a hidden instance held in slot; null when the name
// names no bitmap or its texture holds no image.
const XImage* LandGradientImage(const std::string& name, ZefPtr<XGraphicalInstanceCore>* slot)
{
    XTextureStage* stage = LandMaterialTexture(name, slot);
    // A texture stage need not be a texture map, and only the map has an image, hence this second
    // class check before the cast.
    if (stage == nullptr || !stage->GetClass()->IsDerivedFrom(&XTextureMap::sClass))
        return nullptr;
    return static_cast<XTextureMap*>(stage)->m_Texture;
}

// Counts the Grib slots that have an entity, a loaded model and that model shown; an empty slot or
// a hidden model adds nothing.
uint32_t LandGribsShown()
{
    uint32_t shown = 0;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const ZNGribGraphicEntity* grib = ZNGribGraphicEntity::ForSlot(slot);
        if (grib != nullptr && grib->GetModel() != nullptr && grib->IsModelShown())
            ++shown;
    }
    return shown;
}

} // namespace

ZEF_IMPLEMENT_CLASS(LandscapeGraphicEntity, Entity)

LandscapeGraphicEntity* LandscapeGraphicEntity::GetLive()
{
    return gLiveLandscapeGraphic;
}

LandscapeGraphicEntity::LandscapeGraphicEntity()
{
    gLiveLandscapeGraphic = this;
}

// Usually nothing is left to do here if the clean-up message came first: that run cleared the live
// pointer, so this second CleanUp returns at once.
LandscapeGraphicEntity::~LandscapeGraphicEntity()
{
    CleanUp();
}

// Before Initialise and after CleanUp there is no builder, so the frame is skipped, but the task
// still asks to be called every frame.
int32_t LandscapeGraphicEntity::Update(uint32_t)
{
    if (!m_Builder)
        return kTaskEveryFrame;
    (void)m_Builder->FlushRebuilds(true, kLandFlushBudget);
    // The facts, including the walk over all Grib slots, are gathered only while HasTold is false.
    // The queue is looked at after this frame's flush, so LandQueued tells what the flush left
    // over.
    if (!m_PlayInView.HasTold()) {
        PlayInViewFacts facts;
        facts.LandChunksBuilt = m_Builder->GetChunksBuilt();
        facts.LandQueued = !m_Builder->GetRebuildQueue().empty();
        facts.GribsShown = LandGribsShown();
        facts.ScreenCovered = FlowControlService::IsMatchScreenCovered();
        if (m_PlayInView.Step(facts))
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "LandscapeGraphicEntity: play is in view, the land (" << facts.LandChunksBuilt << " chunks) and "
                << facts.GribsShown << " Gribs drawn\n";
    }
    return kTaskEveryFrame;
}

// The order differs by message: on initialise the base class goes first, so its failure leaves
// nothing of ours set up; on clean-up our own parts go first, while the base entity is still
// whole. The material messages are also passed on to the base.
ZefResult LandscapeGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return Entity::HandleMessage(message);
    }
    const int32_t load = ZNFindMessageId("Land.LoadMaterials");
    // The test for -1 must come before the narrowing: uint16_t(-1) is 65535, which would otherwise
    // match a message with that id.
    if (load != -1 && id == uint16_t(load)) {
        // A number or plain record sent under the name is refused; the materials stay as they are.
        if (const char* text = ZefMessageTextEmptyIfNull(message))
            (void)LoadMaterials(text);
    } else if (m_ClearMaterialsId != 0 && id == m_ClearMaterialsId) {
        ClearMaterials();
    }
    return Entity::HandleMessage(message);
}

// The order matters. The builder comes before the hook and the lighting, which need it, and the
// light slots exist before SetLandPresentation lets the land reach this entity. The scene is shown
// last, for a landscape that already exists.
void LandscapeGraphicEntity::Initialise()
{
    gLiveLandscapeGraphic = this;
    const int32_t clear = ZNFindMessageId("Land.ClearMaterials");
    if (MessageRegistrationService* service = MessageRegistrationService::Get(); service != nullptr && clear != -1) {
        // The id is kept in a member because the registration takes its address; its value 0 means
        // that no interest was registered, and HandleMessage tests for that.
        m_ClearMaterialsId = uint16_t(clear);
        (void)service->RegisterInterest(this, &m_ClearMaterialsId, &m_ClearMaterialsInterest);
    }
    m_Builder = std::make_unique<LandSceneMeshBuilder>();
    // A leaving frame's chunks leave every light's list, so no recolouring reaches them later.
    m_Builder->SetFrameLeavingHook([this](LandFramePseudoEntity* frame) {
        // remove_if moves the pairs of other frames to the front and erase cuts off the rest, so
        // one pass per light drops all chunks of the leaving frame.
        for (LandPointLight& light : m_Lights)
            light.Chunks.erase(std::remove_if(light.Chunks.begin(), light.Chunks.end(),
                                              [frame](const auto& pair) { return pair.first == frame; }),
                               light.Chunks.end());
    });
    ApplyLandLighting();
    m_Lights.assign(kLandPointLights, LandPointLight());
    SetLandPresentation(this);
    // Graphic code's ballistic questions are answered beside the land, one per quiet frame.
    ZefPtr<BaseTask> rays(static_cast<BaseTask*>(DistributedRaycastGraphicService::sClass.CreateInstance()));
    if (rays && ZNAddChildEntity(this, rays.Get()) == kNoTask)
        *ZefGetLog() << "LandscapeGraphicEntity: the raycast service could not be added\n";
    // The landscape is made first and showed its scene before this entity existed.
    if (LandscapeLogicEntity* landscape = GetLandscape())
        ShowLandScene(landscape->CreateLandScene());
}

// Runs once per live entity: the last line clears the live pointer and the first test then turns
// later calls away. Materials are cleared while the builder still exists, since ClearMaterials
// also empties the builder's own list.
void LandscapeGraphicEntity::CleanUp()
{
    if (gLiveLandscapeGraphic != this)
        return;
    ClearMaterials();
    HideLandScene();
    if (GetLandPresentation() == this)
        SetLandPresentation(nullptr);
    // The chunks keep the meshes they were given; only the builder and its queues go.
    m_Builder.reset();
    m_Lights.clear();
    // Walks a copy, because DeleteEmitter erases from m_Emitters and would invalidate the
    // iterators of a loop over the member itself.
    for (const uint32_t emitter : std::vector<uint32_t>(m_Emitters))
        DeleteEmitter(emitter, true);
    m_Emitters.clear();
    for (DetailGraphic& detail : m_Details)
        if (detail.Light)
            detail.Light->Release();
    m_Details.clear();
    m_ClearMaterialsInterest.Reset();
    gLiveLandscapeGraphic = nullptr;
}

// The sun vector and the gradients are independent: a missing sun value leaves the builder's
// vector as it was, and a missing or empty gradient name leaves its gradients. Without a builder
// neither is set.
void LandscapeGraphicEntity::ApplyLandLighting()
{
    XVector3 sun;
    if (m_Builder && ZefSucceeded(ZNGetDataVector("Sun.LightVector", &sun)))
        m_Builder->SetSunVector(sun.x, sun.y, sun.z);
    const char* gradient = nullptr;
    if (!m_Builder || ZefFailed(ZNGetDataString("Land.LightGradientResource", &gradient)) || gradient == nullptr ||
        gradient[0] == '\0')
        return;
    // These holders are local, so the hidden bitmap instances are held only until this function
    // returns. The side gradient's name is the main one with "_S" added: "Dusk" goes with
    // "Dusk_S".
    ZefPtr<XGraphicalInstanceCore> main, side;
    const std::string name = gradient;
    m_Builder->SetLightGradients(LandGradientImage(name, &main), LandGradientImage(name + "_S", &side));
}

// Reads the material table and hands the builder one material of five textures per row. The result
// tells only whether the file loaded; with a builder present the materials are made either way.
// Without one, only the table changes.
ZefResult LandscapeGraphicEntity::LoadMaterials(const char* path)
{
    // A file that does not open keeps the names the table had; the materials are built anyway.
    const ZefResult loaded = path != nullptr && path[0] != 0 ? LoadMaterialFile(path, m_Table) : E_FAIL;
    if (!m_Builder)
        return loaded;
    ReleaseInstances();
    // Declared outside the row loop, so an empty cell inherits the texture of the row above. If
    // row 0 names a texture in column 1 and row 1 leaves it blank, both rows use the instance held
    // in row 0's slot.
    XTextureStage* current[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    // Maps the builder's five textures to table columns: the fifth (k = 4) comes from column 5,
    // and column 4 is not read here.
    static constexpr int kColumns[5] = {0, 1, 2, 3, 5};
    for (size_t row = 0; row < kLandMaterialRows; ++row) {
        for (int k = 0; k < 5; ++k) {
            const std::string& name = m_Table[row][size_t(kColumns[k])];
            if (name.empty())
                continue;
            // "NULL", in any letter case, is special for the last two textures only: the fourth
            // becomes none, and the fifth becomes the row's first, which is already settled
            // because k runs upwards. For k = 0 to 2 it is looked up like any other resource name.
            const bool none = strcasecmp(name.c_str(), "NULL") == 0;
            if (none && k == 3)
                current[3] = nullptr;
            else if (none && k == 4)
                current[4] = current[0];
            else
                current[k] = LandMaterialTexture(name, &m_Instances[row][size_t(k)]);
        }
        m_Builder->AddMaterial(current[0], current[1], current[2], current[3], current[4]);
    }
    // Set even when the file did not open, since the materials were still built from the names in
    // the table. GetMaterialColourTable answers null until this is set.
    m_MaterialLoaded = true;
    return loaded;
}

void LandscapeGraphicEntity::ReleaseInstances()
{
    for (auto& row : m_Instances)
        for (ZefPtr<XGraphicalInstanceCore>& slot : row)
            slot.Reset();
}

// Empties the instance slots and the builder's materials but leaves the names in m_Table, so
// GetMaterialTextureName still answers afterwards.
void LandscapeGraphicEntity::ClearMaterials()
{
    m_MaterialLoaded = false;
    ReleaseInstances();
    if (m_Builder)
        m_Builder->ClearMaterials();
}

// Only columns 0 to 2 can be asked for. The returned text belongs to m_Table, so it must not be
// kept across a later LoadMaterials; a blank cell gives null, not an empty string.
const char* LandscapeGraphicEntity::GetMaterialTextureName(uint32_t material, int which)
{
    if (material >= kLandMaterialRows || which < 0 || which > 2 || m_Table[material][size_t(which)].empty())
        return nullptr;
    return m_Table[material][size_t(which)].c_str();
}

// Refills a member table from the builder's palette on each call and returns it, so the pointer
// outlives the call but its contents change with the next call for the same palette.
const uint8_t* LandscapeGraphicEntity::GetMaterialColourTable(int which)
{
    if (!m_MaterialLoaded || !m_Builder || which < 0 || which > 1)
        return nullptr;
    const LandPalette& palette = which == 0 ? m_Builder->GetMainPalette() : m_Builder->GetSidePalette();
    std::array<uint8_t, 96>& table = m_ColourTables[size_t(which)];
    // Three bytes per colour in the order red, green, blue: colour 5 fills bytes 15, 16 and 17.
    // The 96 bytes have room for 32 colours, so kLandPaletteSize must not grow past that.
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        table[3 * i] = palette.Colour[i].r;
        table[3 * i + 1] = palette.Colour[i].g;
        table[3 * i + 2] = palette.Colour[i].b;
    }
    return table.data();
}

// Hangs the root under a fresh group and transform in the world bin. The old group is taken out
// first, so at most one land is in the bin; a null root therefore simply hides the land.
void LandscapeGraphicEntity::ShowLandScene(XNode* root)
{
    HideLandScene();
    XInteriorNode* bin = ZefGetGraphicalBinNode(kLandWorldSceneBin);
    if (root == nullptr || bin == nullptr)
        return;
    m_SceneTransform = ZefPtr<XTransform>(ZefNewSceneObject<XTransform>());
    m_SceneGroup = ZefPtr<XGroup>(ZefNewSceneObject<XGroup>());
    if (!m_SceneTransform || !m_SceneGroup)
        return;
    m_SceneGroup->m_Name = "Landscape";
    // With the transform as the group's core, PlaceLandScene can move the whole land by setting
    // one translation.
    m_SceneGroup->SetCore(m_SceneTransform.Get());
    (void)m_SceneGroup->AddChild(root);
    (void)bin->AddChild(m_SceneGroup.Get());
    ZefMarkModified(bin);
}

// Finds the group by identity among the bin's children and stops at the first match, since
// removing a child changes the list being walked. The references are dropped even when the bin is
// gone or does not hold the group.
void LandscapeGraphicEntity::HideLandScene()
{
    XInteriorNode* bin = ZefGetGraphicalBinNode(kLandWorldSceneBin);
    for (uint32_t i = 0; bin != nullptr && m_SceneGroup && i < bin->GetChildCount(); ++i)
        if (bin->GetChild(i) == m_SceneGroup.Get()) {
            (void)bin->m_Children.Remove(i);
            ZefMarkModified(bin);
            break;
        }
    m_SceneGroup.Reset();
    m_SceneTransform.Reset();
}

void LandscapeGraphicEntity::PlaceLandScene(const XVector3& centre)
{
    // The meshes are built about the land's centre.
    if (m_SceneTransform)
        m_SceneTransform->SetTranslate(centre);
}

// Null for an index outside the slots, which before Initialise and after CleanUp means every
// index. A free slot still gives a pointer; its Colour is then 0.
const LandPointLight* LandscapeGraphicEntity::GetPointLight(uint8_t index) const
{
    return index < m_Lights.size() ? &m_Lights[index] : nullptr;
}

// Returns 0 when no effect was made. Only nonzero ids are remembered, and CleanUp deletes those
// still on the list.
uint32_t LandscapeGraphicEntity::CreateEmitter(const XVector3& position, const char* effect)
{
    ZNParticleEffects* effects = ZNGetParticleEffects();
    if (effects == nullptr || effect == nullptr || effect[0] == '\0')
        return 0;
    const uint32_t emitter = effects->CreateParticleEffect(position, effect, GetTaskId());
    if (emitter != 0)
        m_Emitters.push_back(emitter);
    return emitter;
}

void LandscapeGraphicEntity::DeleteEmitter(uint32_t emitter, bool)
{
    auto kept = std::find(m_Emitters.begin(), m_Emitters.end(), emitter);
    if (emitter == 0 || kept == m_Emitters.end())
        return; // not one of ours (or already gone with the last landscape)
    // Forgotten before the particle service is asked, so the id leaves the list even when the
    // service no longer exists.
    m_Emitters.erase(kept);
    if (ZNParticleEffects* effects = ZNGetParticleEffects())
        effects->DeleteParticleEffect(emitter);
}

// Makes a decoration and returns its handle, or 0 when nothing was made. Placement and scale are
// set before the light, because LightDetail reads both back from the instance.
uintptr_t LandscapeGraphicEntity::CreateDetailInstance(const char* resource, const XVector3& position,
                                                       const XVector3& orientation, const XVector3& scale, bool animate)
{
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr || resource == nullptr || resource[0] == '\0' || gLiveLandscapeGraphic != this)
        return 0;
    ZefPtr<XGraphicalInstanceCore> instance;
    if (ZefFailed(grm->CreateInstance(resource, instance.Put(), kDefaultSceneBin, false)) || !instance) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "LandscapeGraphicEntity: no decoration resource '" << resource << "'\n";
        return 0;
    }
    (void)instance->SetRotation(orientation.x, orientation.y, orientation.z, false);
    (void)instance->SetPosition(position.x, position.y, position.z, false);
    (void)instance->SetScale(scale.x, scale.y, scale.z, false);
    DetailGraphic detail;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean none.
    detail.Handle = ++gLandDetailHandles;
    detail.Instance = instance;
    if (instance->GetKind() == kResourceKindMesh) {
        auto* mesh = static_cast<XMeshInstance*>(instance.Get());
        if (animate)
            LandDetailStartClip(mesh);
        // IsLit gives a result code, so it is compared with S_OK itself; a mere success test would
        // also accept S_FALSE.
        if (mesh->IsLit() == S_OK)
            LightDetail(detail);
    }
    m_Details.push_back(std::move(detail));
    return m_Details.back().Handle;
}

// The instance must be a mesh, which the caller has checked, since the cast here does not. A model
// with no graph or empty bounds gets its light at its own position with radius 0.
void LandscapeGraphicEntity::LightDetail(DetailGraphic& detail)
{
    auto* mesh = static_cast<XMeshInstance*>(detail.Instance.Get());
    const XNode* shown = mesh->GetShownGraph();
    const float* at = detail.Instance->GetPosition();
    const float* scale = detail.Instance->GetScale();
    XVector3 centre{at[0], at[1], at[2]};
    float radius = 0.0f;
    if (shown != nullptr && !shown->m_Bounds.IsEmpty()) {
        // The bound is the model's own: scaled and moved to where the decoration stands.
        const XVector3 s{scale[0], scale[1], scale[2]};
        const XVector3& c = shown->m_Bounds.Centre;
        centre = centre + XVector3{c.x * s.x, c.y * s.y, c.z * s.z};
        // The largest scale factor is used so that the sphere still encloses an unevenly scaled
        // model, and fabs keeps a mirrored one positive. Bounds centre (0, 2, 0), radius 3, scale
        // (1, 2, 1) at (10, 0, 5) give centre (10, 4, 5) and radius 6.
        radius = shown->m_Bounds.Radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    detail.Light = std::make_unique<PointLightHandle>(uint8_t(detail.Instance->GetBin()), false);
    detail.Light->SetPosition(centre);
    detail.Light->AttachToNode(mesh);
    if (std::isfinite(radius))
        detail.Light->SetOcclusionDistance(radius);
}

// The pointer is into the m_Details vector, so it must not be held across creating or releasing a
// decoration, which can move the elements.
LandscapeGraphicEntity::DetailGraphic* LandscapeGraphicEntity::FindDetail(uintptr_t handle)
{
    if (handle == 0)
        return nullptr;
    auto found = std::find_if(m_Details.begin(), m_Details.end(),
                              [handle](const DetailGraphic& detail) { return detail.Handle == handle; });
    return found != m_Details.end() ? &*found : nullptr;
}

XGraphicalInstanceCore* LandscapeGraphicEntity::GetDetailInstance(uintptr_t instance) const
{
    for (const DetailGraphic& detail : m_Details)
        if (detail.Handle == instance)
            return detail.Instance.Get();
    return nullptr;
}

void LandscapeGraphicEntity::SetDetailVisible(uintptr_t instance, bool visible)
{
    if (DetailGraphic* detail = FindDetail(instance))
        (void)detail->Instance->SetVisible(visible);
}

// Plays the clip once from its start, unlike the looping clip begun at creation. Unknown handles,
// null names and decorations that are not meshes are ignored.
void LandscapeGraphicEntity::PlayDetailAnimation(uintptr_t instance, const char* clip)
{
    DetailGraphic* detail = FindDetail(instance);
    if (detail == nullptr || clip == nullptr || detail->Instance->GetKind() != kResourceKindMesh)
        return;
    int32_t handle = -1;
    // A clip the model lacks plays nothing.
    (void)static_cast<XMeshInstance*>(detail->Instance.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, false, false);
}

// Moves and turns the decoration but leaves its scale alone; a light, where there is one, is moved
// along.
void LandscapeGraphicEntity::SetDetailPlacement(uintptr_t instance, const XVector3& position,
                                                const XVector3& orientation)
{
    DetailGraphic* detail = FindDetail(instance);
    if (detail == nullptr)
        return;
    (void)detail->Instance->SetRotation(orientation.x, orientation.y, orientation.z, false);
    (void)detail->Instance->SetPosition(position.x, position.y, position.z, false);
    if (detail->Light)
        detail->Light->SetPosition(position);
}

// Searches for itself instead of using FindDetail because the erase needs an iterator. The light
// is released explicitly before its entry goes.
void LandscapeGraphicEntity::ReleaseDetailInstance(uintptr_t instance)
{
    auto found = std::find_if(m_Details.begin(), m_Details.end(),
                              [instance](const DetailGraphic& detail) { return detail.Handle == instance; });
    if (instance == 0 || found == m_Details.end())
        return; // not one of ours (or already gone with the last landscape)
    if (found->Light)
        found->Light->Release();
    m_Details.erase(found);
}

// Takes the first slot whose Colour is 0, which is what marks a slot as free, and returns its
// index, or kNoLandPointLight when all are taken. The light reaches no chunk until
// AssignPointLightsToChunks runs.
uint8_t LandscapeGraphicEntity::AddPointLight(const XVector3& position, bool enabled, uint32_t colour, float radius)
{
    for (size_t i = 0; i < m_Lights.size(); ++i) {
        LandPointLight& light = m_Lights[i];
        if (light.Colour != 0)
            continue;
        // Both start equal; AssignPointLightsToChunks later shifts Position by the land's offset,
        // while GivenPosition keeps what the caller passed.
        light.Position = light.GivenPosition = position;
        light.Colour = colour;
        light.Radius = radius;
        light.Flags = uint8_t((enabled ? kLandPointLightOn : 0) | kLandPointLightUnassigned);
        // A colour of 0 would leave the slot looking free.
        if (light.Colour == 0)
            light.Colour = 0x01000000;
        return uint8_t(i);
    }
    return kNoLandPointLight;
}

// Only queues the chunks the light was assigned to; the recolouring itself is left to the
// builder's flushes. A light not yet assigned has an empty list and queues nothing.
void LandscapeGraphicEntity::RecolourLight(const LandPointLight& light)
{
    if (!m_Builder || GetLandscapeState().EditorEmptyLand)
        return;
    for (const auto& [frame, chunk] : light.Chunks)
        m_Builder->QueueChunkRecolour(frame, chunk);
}

void LandscapeGraphicEntity::RemovePointLight(uint8_t index)
{
    if (index >= m_Lights.size())
        return;
    LandPointLight& light = m_Lights[index];
    light.Colour = 0;
    if (light.Flags & kLandPointLightOn) {
        light.Flags = uint8_t(light.Flags & ~kLandPointLightOn);
        // Queued before the list is cleared, because the list says which chunks to recolour, and
        // after the on flag is dropped, so the light already counts as off.
        RecolourLight(light);
        light.Chunks.clear();
    }
}

void LandscapeGraphicEntity::SwitchPointLight(uint8_t index, bool on)
{
    if (index >= m_Lights.size())
        return;
    LandPointLight& light = m_Lights[index];
    // Switching to the state the light already has returns here, which saves recolouring its
    // chunks for no change.
    if (((light.Flags & kLandPointLightOn) != 0) == on)
        return;
    light.Flags = uint8_t(on ? light.Flags | kLandPointLightOn : light.Flags & ~kLandPointLightOn);
    RecolourLight(light);
}

void LandscapeGraphicEntity::SetPointLightColour(uint8_t index, uint32_t colour)
{
    if (index >= m_Lights.size() || m_Lights[index].Colour == colour)
        return;
    LandPointLight& light = m_Lights[index];
    light.Colour = colour;
    // A light that is off only stores the new colour; its chunks are queued when SwitchPointLight
    // turns it on.
    if (light.Flags & kLandPointLightOn)
        RecolourLight(light);
}

// Gives the position with the land's offset included once the light has been assigned. On false,
// the caller's vector is left untouched.
bool LandscapeGraphicEntity::GetPointLightPosition(uint8_t index, XVector3* position)
{
    if (index >= m_Lights.size() || m_Lights[index].Colour == 0 || position == nullptr)
        return false;
    *position = m_Lights[index].Position;
    return true;
}

// Handles each new light once: the unassigned flag lets it in and is cleared at the end, so a
// second call neither adds the land's offset again nor lists the same chunks twice.
void LandscapeGraphicEntity::AssignPointLightsToChunks()
{
    const LandscapeState& land = GetLandscapeState();
    for (size_t i = 0; i < m_Lights.size(); ++i) {
        LandPointLight& light = m_Lights[i];
        if (light.Colour != 0 && (light.Flags & kLandPointLightUnassigned)) {
            light.Position += land.LandOffset;
            for (LandFramePseudoEntity* frame : land.Frames) {
                if (frame == nullptr || !frame->IsActive() || frame->GetFrame() == nullptr)
                    continue;
                for (uint32_t c = 0; c < frame->GetFrame()->GetChildCount(); ++c) {
                    PC_LandChunk* chunk = frame->GetChunk(c);
                    if (chunk == nullptr)
                        continue;
                    // Sphere against sphere, compared in squares to avoid a root. Radii 10 and 5
                    // reach 15: a centre 14 away passes, as 225 > 196, while one exactly 15 away
                    // does not. Written as a negated test, it also skips a chunk when a value is
                    // NaN.
                    const float reach = chunk->m_Bounds.Radius + light.Radius;
                    if (!(reach * reach > chunk->m_Bounds.Centre.DistanceSquared(light.Position)))
                        continue;
                    // A chunk stores a single light index, so when several new lights reach it in
                    // one pass, the one in the highest slot stays.
                    chunk->m_PointLightIndex = uint8_t(i);
                    chunk->m_Flags |= kChunkChanged;
                    if (m_Builder)
                        m_Builder->QueueChunkRebuild(frame, chunk);
                    // This list is what RecolourLight walks later; the frame-leaving hook set in
                    // Initialise takes pairs out again, so no pointer to a departed frame's chunk
                    // stays in it.
                    light.Chunks.emplace_back(frame, chunk);
                }
            }
        }
        light.Flags = uint8_t(light.Flags & ~kLandPointLightUnassigned);
    }
}
