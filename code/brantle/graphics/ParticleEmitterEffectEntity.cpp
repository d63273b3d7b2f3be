/*
 * Runs one particle effect as a task and shows its particles as one sprite set, as a mesh per
 * particle, as a trail ribbon, or not at all. Initialise sets up the emitter, then SetUpDrawing
 * picks the way of drawing and fits it into the free instances. Update refills the render block
 * with PrepareBlock and runs EmissionStep, and the particle methods draw through that block into
 * the sprite arrays or into scratch members. An effect without a pool is just its sound. m_Removed
 * marks that the task's removal has been asked for.
 */
#include "code/brantle/graphics/ParticleEmitterEffectEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNParticleMeshNames.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/graphics/TrailGraphicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix43.h"

#include <cctype>
#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ParticleEmitterEffectEntity, Entity)

namespace {

MessageNameHandle s_EffectGetLaunchPosition("Weapon.GetLaunchPosition", MessageNameHandle::kStatic);

// The screen's bin: sprites there are drawn at the origin.
constexpr uint32_t kParticleScreenBin = 28;
constexpr uint32_t kParticleUnderWaterBin = 11;
// A plane-aligned sprite set lies in a plane of its own.
constexpr uint16_t kParticlePlaneAligned = 0x8;

// Gives -1 when the message carries no number, because IsOurs takes 0 as meant for every effect.
int32_t EffectOwnId(const TaskMessage* message)
{
    const auto* value = ZefMessageAs<IntMessage>(message);
    return value != nullptr ? value->GetValue() : -1;
}

// For a named locator on a mesh the node's result stands, even a failure, without falling back to
// the whole model. The world matrix serves an empty name and owners of other kinds.
bool EffectLocatorMatrix(XGraphicalInstanceCore* owner, const XString& locator, XMatrix43* out)
{
    if (owner == nullptr)
        return false;
    if (!locator.IsEmpty() && owner->GetKind() == kResourceKindMesh)
        return ZefSucceeded(static_cast<XMeshInstance*>(owner)->GetNodeMatrix(locator.c_str(), out));
    auto* instance = dynamic_cast<XGraphicalInstance*>(owner);
    return instance != nullptr && ZefSucceeded(instance->GetWorldMatrix(out));
}

// The active Grib's turn for meshes that leave along its aim: (minus the weapon angle, yaw, roll).
bool EffectActiveGribTurn(XVector3* turn)
{
    // On failure turn is left as it was, which UpdateParticle relies on to keep the particle's own
    // turn.
    int32_t slot = -1;
    if (ZefFailed(ZNGetDataInt("ActiveGribIndex", &slot)) || slot < 0)
        return false;
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return false;
    *turn = XVector3{-grib->m_WeaponAngle, grib->m_Orientation.y, grib->m_Orientation.z};
    return true;
}

} // namespace

ParticleEmitterEffectEntity::ParticleEmitterEffectEntity() = default;

// Splits the text at "+" and ",", drops white space even inside names, and takes a "Loop:" prefix
// in any letter case as a mark for the next clip; text before another colon is discarded.
// "Loop:Walk+Run,Idle" gives Walk looping, Run once, and Idle once with FollowsComma set. Empty
// pieces make no clip, and null or empty text gives an empty list.
std::vector<ParticleMeshAnimation> ParticleEmitterEffectEntity::ParseMeshAnimations(const char* text)
{
    std::vector<ParticleMeshAnimation> clips;
    if (text == nullptr)
        return clips;
    std::string name;
    bool looping = false;
    bool followsComma = false;
    // The separator just read belongs to the next clip, so the finished clip is stored with the
    // old followsComma before the new value is taken.
    auto end = [&](bool comma) {
        if (!name.empty()) {
            clips.push_back(ParticleMeshAnimation{name, looping, followsComma});
            looping = false;
        }
        name.clear();
        followsComma = comma;
    };
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isspace(ch) != 0)
            continue;
        if (ch == '+' || ch == ',') {
            end(ch == ',');
        } else if (ch == ':') {
            std::string prefix = name;
            for (char& p : prefix)
                p = char(std::toupper(static_cast<unsigned char>(p)));
            looping = prefix == "LOOP";
            name.clear();
        } else {
            name.push_back(char(ch));
        }
    }
    end(false);
    return clips;
}

ParticleEmitterEffectEntity::~ParticleEmitterEffectEntity()
{
    ReleaseDrawing();
}

// Just the low 16 bits of the count are used, so 0x10005 means 5 free. A share of them, rounded
// down, is kept back, and need may use up the rest exactly.
bool ParticleEmitterEffectEntity::FitsBudget(uint32_t need, uint32_t freeInstances)
{
    const uint32_t free16 = freeInstances & 0xFFFFu;
    const uint32_t reserved = uint32_t(float(free16) * kReservedShare);
    return need <= free16 - reserved;
}

// With a scene offset the top byte of the flags shifts the scene: 2 gives scene + 32, while from
// 64 on it counts down, 64 giving scene + 30 and 65 scene + 29. Without one, a scene other than
// the default gives scene + 17, and the default takes the resource's own bin. A default screen bin
// withstands the offset, and a result that is the screen bin is not changed by water.
uint32_t ParticleEmitterEffectEntity::SceneBinFor(uint32_t defaultBin, uint32_t flags,
                                                  const ParticleEmitterContainer& data, float emitterHeight,
                                                  float waterLevel)
{
    const uint32_t scene = uint32_t(data.m_ParticleRenderScene);
    if ((flags & kPEF_SceneOffset) != 0) {
        if (defaultBin == kParticleScreenBin)
            return defaultBin;
        const uint32_t offset = flags >> 24;
        return flags > 0x3FFFFFFFu ? scene - offset + 94u : scene + offset + 30u;
    }
    uint32_t bin = scene != kPS_Default ? scene + 17u : defaultBin;
    if (data.m_ParticleIsUnderWaterEffect && bin != kParticleScreenBin)
        bin = kParticleUnderWaterBin;
    // A level equal to the emitter's height counts as under water. Callers pass -1.0e30 when there
    // is no level, which lies below any ordinary height.
    if (data.m_ParticleCanEnterWater && bin != kParticleScreenBin && waterLevel >= emitterHeight)
        bin = kParticleUnderWaterBin;
    return bin;
}

// Flags are added, not cleared, and from the argument just the locator and scene-offset bits pass,
// with the top byte that SceneBinFor reads as the offset. SetUpDrawing chooses the bin once at
// initialise, so an offset given later does not move the effect to another bin.
bool ParticleEmitterEffectEntity::AttachToLocator(XGraphicalInstanceCore* instance, const char* locator, uint32_t flags)
{
    m_LocatorOwner = instance;
    m_LocatorName = locator != nullptr ? locator : "";
    m_Flags |= kPEF_AtLocator;
    m_Flags |= flags & (kPEF_FollowLocator | kPEF_LocatorOrientation | kPEF_SceneOffset | 0xFF000000u);
    return true;
}

XSpriteSetInstance* ParticleEmitterEffectEntity::GetSprites() const
{
    XGraphicalInstanceCore* set = m_SpriteSet.Get();
    return set != nullptr && set->GetKind() == kResourceKindSpriteSet ? static_cast<XSpriteSetInstance*>(set) : nullptr;
}

// Either output may be null, and on failure neither is written.
ZefResult ParticleEmitterEffectEntity::GetLocatorMatrix(XMatrix3* rotation, XVector3* translation)
{
    XMatrix43 matrix;
    // An owner whose last other holder let go is gone from the picture: so is the locator.
    if (!m_LocatorOwner || m_LocatorOwner->GetRefCount() <= 1 ||
        !EffectLocatorMatrix(m_LocatorOwner.Get(), m_LocatorName, &matrix))
        return E_FAIL;
    if (rotation != nullptr)
        *rotation = matrix.R;
    if (translation != nullptr)
        *translation = matrix.T;
    return S_OK;
}

// The position comes from the locator, else from the followed task, else from the base emitter.
// The attractor centre in the render block points at m_Position, so it moves with whichever is
// chosen here.
void ParticleEmitterEffectEntity::UpdatePosition(Particle* particle, uint32_t t)
{
    if ((m_Flags & kPEF_AtLocator) != 0) {
        XVector3 at{};
        if (ZefSucceeded(GetLocatorMatrix(nullptr, &at)))
            m_Position = at;
        else
            m_State = kPES_Stopped; // the thing it sat on is gone: the living particles finish
        return;
    }
    if ((m_Flags & kPEF_FollowTask) != 0) {
        if (!FollowTaskPosition(t))
            return;
        // The offset is added to m_Position in place, so it must follow a call that has just set
        // the position; added on its own it would pile up from call to call.
        if (m_Container != nullptr) {
            const XVector3& offset = m_Container->m_EmitterOriginOffset;
            m_Position = XVector3{m_Position.x + offset.x, m_Position.y + offset.y, m_Position.z + offset.z};
        }
        return;
    }
    ParticleEmitter::UpdatePosition(particle, t);
}

// Reads where the particle was last drawn, from the sprite array or the mesh. Trails, undrawn
// effects and slots without an instance fall through to the base emitter's answer.
bool ParticleEmitterEffectEntity::GetParticlePosition(uint32_t index, XVector3* out)
{
    if (m_RenderKind == kRenderSprites) {
        XSpriteSetInstance* sprites = GetSprites();
        if (sprites != nullptr && index < sprites->GetSpriteCount() && sprites->GetPositions() != nullptr) {
            *out = sprites->GetPositions()[index];
            return true;
        }
    }
    if (m_RenderKind == kRenderMeshes && index < m_Meshes.size() && m_Meshes[index]) {
        const float* at = m_Meshes[index]->GetPosition();
        if (at != nullptr) {
            *out = XVector3{at[0], at[1], at[2]};
            return true;
        }
    }
    return ParticleEmitter::GetParticlePosition(index, out);
}

bool ParticleEmitterEffectEntity::IsOurs(const TaskMessage* message) const
{
    const int32_t id = EffectOwnId(message);
    return id == 0 || id == m_EffectId;
}

ZefResult ParticleEmitterEffectEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Land.NewShape", &m_NewShape); // unknown names are logged there
        (void)ZNRegisterInterest(this, "Particle.DelGraphicalEmitter", &m_Delete);
        (void)ZNRegisterInterest(this, "Particle.DelGraphicalEmitterImm", &m_DeleteNow);
        (void)ZNRegisterInterest(this, "Particle.SspndGraphicalEmitter", &m_Suspend);
        (void)ZNRegisterInterest(this, "Particle.ResumeGraphicalEmitter", &m_Resume);
        const TaskManager* tasks = ZefGetTaskManager();
        const uint32_t now = tasks != nullptr ? tasks->GetCurrentTime() : 0;
        // The order matters: SetUpDrawing reads m_Container, so it runs only after
        // InitialiseEmitter has succeeded. A failure of either still answers S_OK, and the effect
        // takes itself away through RemoveTask instead.
        if (ZefFailed(InitialiseEmitter(now)) || !SetUpDrawing()) {
            m_State = kPES_Stopped;
            m_Removed = true;
            (void)RemoveTask();
            return S_OK;
        }
        m_Sound.Make(*m_Container, m_BasePosition, true);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The trail is told to finish before its id is dropped, since GetTrail finds it by that
        // id.
        if (TrailGraphicEntity* trail = GetTrail())
            trail->Finish(); // it fades out on its own
        m_TrailTask = kNoTask;
        m_Sound.Release();
        ReleaseDrawing();
        m_Pool.reset();
        m_WindHook.Reset();
        return Entity::HandleMessage(message);
    }
    // Delete stops the emission and lets the living particles run out; DeleteNow removes the task
    // at once, and m_Removed keeps a second message from asking again.
    if (ZNIsInterestMessage(message, m_Delete)) {
        if (IsOurs(message))
            m_State = kPES_Stopped;
    } else if (ZNIsInterestMessage(message, m_DeleteNow)) {
        if (IsOurs(message) && !m_Removed) {
            m_State = kPES_Stopped;
            m_Removed = true;
            (void)RemoveTask();
        }
    } else if (ZNIsInterestMessage(message, m_Suspend)) {
        if (IsOurs(message))
            m_State = kPES_Suspended;
    } else if (ZNIsInterestMessage(message, m_Resume)) {
        if (IsOurs(message))
            Resume();
    } else if (ZNIsInterestMessage(message, m_NewShape)) {
        if (m_Container != nullptr && m_Container->m_EmitterIsAttachedToLand && IsStarted() && !IsLandStillThere())
            m_State = kPES_Stopped;
    }
    return Entity::HandleMessage(message);
}

bool ParticleEmitterEffectEntity::SetUpDrawing()
{
    m_Block.LocatorPrevious = XVector3{};
    m_Block.LocatorCurrent = XVector3{};
    m_Block.AttractorCentre = &m_Position;
    const ParticleEmitterContainer& d = *m_Container;
    if (d.m_ParticleAttractorIsActive)
        m_Flags |= kPEF_Attractor;
    // Attraction and following a locator exclude each other, and attraction wins.
    if ((m_Flags & kPEF_FollowLocator) != 0 && (m_Flags & kPEF_Attractor) != 0)
        m_Flags &= ~uint32_t(kPEF_FollowLocator);
    if (m_PoolSize == 0)
        return true; // a sound-only effect
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    const bool sprites = !d.m_SpriteSet.IsEmpty();
    // Meshes of its own, or the list every emitter without sprites or meshes of its own draws from.
    const bool meshes = !sprites && ZNParticleMeshNames(d) != nullptr;
    if (resources == nullptr)
        return !sprites && !meshes; // nothing to draw with: only undrawn particles may run
    if (sprites || meshes) {
        // A sprite set is one instance that holds the whole pool, while meshes take one instance
        // per particle: a pool of 30 needs 1 or 30.
        const uint32_t need = sprites ? 1u : m_PoolSize;
        if (!FitsBudget(need, resources->GetFreeInstances(sprites ? kResourceKindSpriteSet : kResourceKindMesh)))
            return false;
    }
    if (sprites) {
        const char* name = d.m_SpriteSet.c_str();
        // Trails branch off before the lookup because their name may be a pair parted by a comma,
        // which SetUpTrail splits.
        if (d.m_EmitterType == kTrail)
            return SetUpTrail(name, resources);
        if ((m_Flags & kPEF_CameraSpace) != 0)
            return SetUpSprites(name, 0);
        XResourceDescriptor* found = resources->FindResource(name);
        if (found == nullptr) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                << "Unable to find resource " << name << " in particle effect " << m_Name.c_str() << "\r\n";
            return false;
        }
        float water = -1.0e30f;
        (void)ZNGetDataFloat("Water.Level", &water); // none: nothing is under water
        const uint32_t bin = SceneBinFor(found->GetDefaultSceneBin(), m_Flags, d, m_BasePosition.y, water);
        if (bin == kParticleScreenBin)
            m_Flags |= kPEF_ScreenBin;
        return SetUpSprites(name, bin);
    }
    if (meshes)
        return SetUpMeshes();
    m_RenderKind = kRenderNothing;
    return true;
}

// Needs the resource manager to exist, which SetUpDrawing has checked. An instance of another kind
// than a sprite set is dropped and counts as a failure.
bool ParticleEmitterEffectEntity::SetUpSprites(const char* resource, uint32_t bin)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (ZefFailed(resources->CreateInstance(resource, m_SpriteSet.Put(), SceneBinIndex(bin), false)) ||
        GetSprites() == nullptr) {
        m_SpriteSet.Reset();
        return false;
    }
    XSpriteSetInstance* sprites = GetSprites();
    if (auto* descriptor = dynamic_cast<XSpriteSetDescriptor*>(sprites->GetDescriptor());
        descriptor != nullptr && (descriptor->GetFlags() & kParticlePlaneAligned) != 0)
        (void)sprites->SetPlaneAxes(XVector3{1.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 1.0f});
    // The count is set before the enables are cleared, because the clearing writes one byte for
    // each of m_PoolSize sprites. They start disabled, as no particle lives yet.
    if (ZefFailed(sprites->SetSpriteCount(m_PoolSize)))
        return false;
    if (uint8_t* enables = sprites->GetEnables())
        std::memset(enables, 0, m_PoolSize);
    (void)sprites->SetVisible(true);
    m_RenderKind = kRenderSprites;
    m_Block.MeshShrink = false;
    return true;
}

bool ParticleEmitterEffectEntity::SetUpMeshes()
{
    const ParticleEmitterContainer& d = *m_Container;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    m_Meshes.clear();
    const MFieldArray<XString>& meshes = *ZNParticleMeshNames(d); // SetUpDrawing found some
    XResourceDescriptor* first = resources->FindResource(meshes[0].c_str());
    float water = -1.0e30f;
    (void)ZNGetDataFloat("Water.Level", &water);
    // The first name decides the bin for the whole pool, though each slot draws its own mesh at
    // random; 255 is used when the first is not found.
    const uint32_t bin =
        first != nullptr ? SceneBinFor(first->GetDefaultSceneBin(), m_Flags, d, m_BasePosition.y, water) : 255u;
    const uint32_t names = meshes.GetCount();
    m_Meshes.resize(m_PoolSize);
    for (uint32_t i = 0; i < m_PoolSize; ++i) {
        const char* name = meshes[Random() % names].c_str();
        // One failed instance gives up the whole set, so a mesh effect either has an instance for
        // each slot or is not made.
        if (ZefFailed(resources->CreateInstance(name, m_Meshes[i].Put(), SceneBinIndex(bin), false))) {
            m_Meshes.clear();
            return false;
        }
        (void)m_Meshes[i]->SetVisible(false);
    }
    m_RenderKind = kRenderMeshes;
    // A mesh cannot fade: one that should shrinks to nothing over its life instead.
    m_Block.MeshShrink = d.m_ParticleAlphaVelocity < 0.0f;
    return true;
}

// Looked up by id on each use, because the trail hangs under another task and can go before this
// one; the answer is then null, and callers skip it.
TrailGraphicEntity* ParticleEmitterEffectEntity::GetTrail() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && m_TrailTask != kNoTask ? dynamic_cast<TrailGraphicEntity*>(tasks->GetTask(m_TrailTask))
                                                      : nullptr;
}

// "smoke,puff" gives the texture "smoke" and the sprites "puff"; "smoke" alone gives a ribbon
// without sprites. The bin stays 255 unless the flags carry a scene offset, and is cut to a byte
// because the ribbon takes it as one.
bool ParticleEmitterEffectEntity::SetUpTrail(const char* spriteSet, XGraphicalResourceManager* resources)
{
    // "texture,sprites": the strands take the texture; the sprites, when named, show the particles too.
    const char* comma = std::strchr(spriteSet, ',');
    const std::string texture = comma != nullptr ? std::string(spriteSet, size_t(comma - spriteSet)) : spriteSet;
    const std::string sprites = comma != nullptr ? std::string(comma + 1) : std::string();
    uint32_t bin = 255;
    if ((m_Flags & kPEF_SceneOffset) != 0) {
        XResourceDescriptor* found = resources->FindResource(sprites.empty() ? texture.c_str() : sprites.c_str());
        const float water = ZNDataFloatOr("Water.Level", -1.0e30f);
        bin = SceneBinFor(found != nullptr ? found->GetDefaultSceneBin() : 255u, m_Flags, *m_Container,
                          m_BasePosition.y, water) &
              0xFFu;
    }
    if (!sprites.empty()) {
        if (!SetUpSprites(sprites.c_str(), bin))
            return false;
        // SetUpSprites left the sprites disabled. Those of a trail start enabled instead, and
        // OnDeadSlot moves a dead one to the origin rather than switching it off.
        if (uint8_t* enables = GetSprites()->GetEnables())
            std::memset(enables, 1, m_PoolSize);
        m_TrailSprites = true;
    }
    // Must come after SetUpSprites, which sets the kind to sprites.
    m_RenderKind = kRenderTrail;
    TaskManager* tasks = ZefGetTaskManager();
    ParticleHandlerService* service = ParticleHandlerService::Get();
    ZefPtr<TrailGraphicEntity> trail(static_cast<TrailGraphicEntity*>(TrailGraphicEntity::sClass.CreateInstance()));
    if (tasks == nullptr || service == nullptr || !trail)
        return true; // nowhere to hang the ribbon: the particles run without it
    // Under the service, so the ribbon can fade out after the effect has gone.
    m_TrailTask = tasks->AddTask(trail.Get(), service->GetTaskId());
    if (m_TrailTask == kNoTask)
        return true;
    trail->Start(texture.c_str(), kTrailKind, 0, int32_t(m_PoolSize), uint8_t(bin));
    return true;
}

// Runs at clean-up and again from the destructor, where it then finds nothing left. Meshes are
// hidden first so that one still held elsewhere does not stay in view.
void ParticleEmitterEffectEntity::ReleaseDrawing()
{
    for (ZefPtr<XGraphicalInstanceCore>& mesh : m_Meshes)
        if (mesh)
            (void)mesh->SetVisible(false);
    m_Meshes.clear();
    m_SpriteSet.Reset();
    m_LocatorOwner.Reset();
}

// The array pointers are fetched anew for each update. They are filled in only when the set has at
// least m_PoolSize sprites, so a slot below the pool size is a valid index; otherwise they are
// null, and the particles are drawn into the scratch members.
void ParticleEmitterEffectEntity::PrepareBlock()
{
    const bool drawn = m_RenderKind == kRenderSprites || (m_RenderKind == kRenderTrail && m_TrailSprites);
    XSpriteSetInstance* sprites = drawn ? GetSprites() : nullptr;
    if (sprites != nullptr && sprites->GetSpriteCount() >= m_PoolSize) {
        m_Block.Positions = sprites->GetPositions();
        m_Block.Colours = sprites->GetColors();
        m_Block.Rotations = sprites->GetRotations();
        m_Block.Frames = sprites->GetFrames();
        m_Block.Sizes = sprites->GetSizes();
        m_Block.Enables = sprites->GetEnables();
        m_Block.FrameCount = sprites->GetFrameCount();
    } else {
        m_Block.Positions = nullptr;
        m_Block.Colours = nullptr;
        m_Block.Rotations = nullptr;
        m_Block.Frames = nullptr;
        m_Block.Sizes = nullptr;
        m_Block.Enables = nullptr;
        m_Block.FrameCount = 0;
    }
    m_Block.Slot = 0;
    m_Block.Flags = m_Flags;
    m_Block.WaterLevel = ZNDataFloatOr("Water.Level", -1.0e30f);
    m_Block.RealignTime = ZNDataIntOr("Payload.TimeUntilRealignment", 0);
    (void)ZNGetDataVector("Weapon.GraphicalLaunchLocation", &m_Block.LaunchLocation); // none: stays
}

int32_t ParticleEmitterEffectEntity::Update(uint32_t timeMs)
{
    if (m_Removed)
        return kTaskEveryFrame;
    if (!m_Pool) {
        // A sound-only effect: past its delay it plays its sound once and ends with it.
        const uint32_t elapsed = m_LastTime != 0 && timeMs >= m_LastTime ? timeMs - m_LastTime : 0u;
        m_LastTime = timeMs;
        m_Age += elapsed;
        m_MotionTime += elapsed;
        if (m_Container != nullptr && m_Age < m_Container->m_EmitterStartDelay)
            return kTaskEveryFrame;
        // The steps are spread over several updates: past the delay one update starts the sound,
        // and later ones wait for it to end. With a delay of 500 it waits at age 499 and starts at
        // 500. A stop or suspend message cuts a started sound short, since the state is then no
        // longer running.
        if (m_Container == nullptr || !m_Sound.Exists()) {
            m_Removed = true;
            (void)RemoveTask();
        } else if (!m_Sound.IsStarted()) {
            m_Sound.Start();
        } else if (!m_Sound.IsPlaying() || m_State != kPES_Running) {
            m_Removed = true;
            (void)RemoveTask();
        }
        return kTaskEveryFrame;
    }
    PrepareBlock();
    if (EmissionStep(timeMs))
        Finish();
    return kTaskEveryFrame;
}

// Returns without removing the task while a one-shot still plays, so it takes a later call to end
// the effect.
void ParticleEmitterEffectEntity::Finish()
{
    // A one-shot sound is heard to its end; a loop would never end, so it is stopped.
    if (m_Sound.IsPlaying() && !m_Sound.IsLooping())
        return;
    m_Sound.Release();
    m_Removed = true;
    (void)RemoveTask();
}

void ParticleEmitterEffectEntity::InitialiseParticle(Particle* particle, uint32_t t, bool countsForCollisions)
{
    ParticleEmitter::InitialiseParticle(particle, t, countsForCollisions);
    // The sound is moved when a particle is born, after the base class has done its part, and not
    // on every frame.
    m_Sound.MoveTo(m_Position);
}

void ParticleEmitterEffectEntity::BeforeWalk(uint32_t t, bool first)
{
    if (first)
        m_Sound.Start();
    if (m_RenderKind == kRenderTrail) {
        // False for a second pass at the same time, which keeps UpdateTrailParticle from adding
        // the same points to the ribbon twice.
        m_TrailAdvanced = t != m_TrailTime;
        m_TrailTime = t;
        m_TrailBroken = false;
    }
    if ((m_Flags & kPEF_FromWeapon) != 0)
        (void)ZNBroadcastMessage<TaskMessage>(s_EffectGetLaunchPosition);
    if ((m_Flags & kPEF_FollowLocator) != 0) {
        XVector3 at{};
        // A first reading of (5, 0, 0) finds a previous value of zero and is copied into it,
        // giving no movement; a next one of (6, 0, 0) gives a step of 1. When the locator cannot
        // be read the current value stays, so the step is zero.
        m_Block.LocatorPrevious = m_Block.LocatorCurrent;
        if (ZefSucceeded(GetLocatorMatrix(nullptr, &at)))
            m_Block.LocatorCurrent = at;
        // The first reading is no movement.
        if (m_Block.LocatorPrevious.x == 0.0f && m_Block.LocatorPrevious.y == 0.0f && m_Block.LocatorPrevious.z == 0.0f)
            m_Block.LocatorPrevious = m_Block.LocatorCurrent;
    }
    m_Block.Flags = m_Flags;
}

// Returns whether the particle lives on. Sprites are written straight into their arrays; if those
// are missing, a sprite effect still ages its particles through the scratch members.
bool ParticleEmitterEffectEntity::UpdateParticle(uint32_t slot, Particle* particle, uint32_t t)
{
    m_Block.Slot = slot;
    if (m_RenderKind == kRenderSprites && m_Block.Positions != nullptr) {
        const bool alive = particle->Draw(t, m_Block, *m_Container);
        // Draw fills in the sprite's position, so the origin has to be set after it.
        if (alive && (m_Flags & kPEF_ScreenBin) != 0)
            m_Block.Positions[slot] = XVector3{};
        return alive;
    }
    if (m_RenderKind == kRenderTrail)
        return UpdateTrailParticle(slot, particle, t);
    // Drawn into scratch: meshes take the result, undrawn particles only age.
    const bool alive = DrawToScratch(particle, t);
    if (m_RenderKind == kRenderMeshes && slot < m_Meshes.size() && m_Meshes[slot]) {
        XGraphicalInstanceCore* mesh = m_Meshes[slot].Get();
        if (!alive) {
            (void)mesh->SetVisible(false);
            return false;
        }
        (void)mesh->SetPosition(m_ScratchPosition.x, m_ScratchPosition.y, m_ScratchPosition.z, false);
        (void)mesh->SetScale(m_ScratchSize.x, m_ScratchSize.y, m_ScratchSize.x, false);
        XVector3 turn = particle->GetOrientation(t);
        if ((m_Flags & kPEF_InFrontOfGrib) != 0)
            (void)EffectActiveGribTurn(&turn); // no active Grib: its own turn
        (void)mesh->SetRotation(turn.x, turn.y, turn.z, false);
        (void)mesh->SetVisible(!m_Block.Hidden);
    }
    return alive;
}

// Once the strand is broken, the later points of the pass get width 0: with slots 0 to 3 taken in
// order and slot 2 dead, 0 and 1 keep their width and 3 gets 0. BeforeWalk clears the break for
// the next pass.
bool ParticleEmitterEffectEntity::UpdateTrailParticle(uint32_t slot, Particle* particle, uint32_t t)
{
    const bool sprites = m_TrailSprites && m_Block.Positions != nullptr && m_Block.Sizes != nullptr;
    const bool alive = sprites ? particle->Draw(t, m_Block, *m_Container) : DrawToScratch(particle, t);
    if (!alive) {
        // The strands break from here to the end of the pass.
        m_TrailBroken = true;
        OnDeadSlot(slot);
        return false;
    }
    const XVector3 at = sprites ? m_Block.Positions[slot] : m_ScratchPosition;
    const float width = sprites ? m_Block.Sizes[slot].x : m_ScratchSize.x;
    if (m_TrailAdvanced)
        if (TrailGraphicEntity* trail = GetTrail())
            trail->AddCentrePoint(at, m_TrailBroken ? 0.0f : width, slot);
    return true;
}

// Draws through a copy of the block whose arrays point at single members, so the slot there must
// be 0; the slot in m_Block is left as it was.
bool ParticleEmitterEffectEntity::DrawToScratch(Particle* particle, uint32_t t)
{
    ParticleRenderBlock scratch = m_Block;
    scratch.Slot = 0;
    scratch.Positions = &m_ScratchPosition;
    scratch.Colours = &m_ScratchColour;
    scratch.Rotations = &m_ScratchRotation;
    scratch.Frames = &m_ScratchFrame;
    scratch.Sizes = &m_ScratchSize;
    scratch.Enables = &m_ScratchEnable;
    return particle->Draw(t, scratch, *m_Container);
}

void ParticleEmitterEffectEntity::OnDeadSlot(uint32_t slot)
{
    if (m_RenderKind == kRenderSprites && m_Block.Enables != nullptr)
        m_Block.Enables[slot] = 0;
    if (m_RenderKind == kRenderTrail && m_TrailSprites && m_Block.Positions != nullptr)
        m_Block.Positions[slot] = XVector3{};
}

void ParticleEmitterEffectEntity::PlayMeshAnimations(uint32_t slot)
{
    XGraphicalInstanceCore* core = slot < m_Meshes.size() ? m_Meshes[slot].Get() : nullptr;
    if (core == nullptr || core->GetKind() != kResourceKindMesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(core);
    // Looping is set after PlayAnim because it needs the handle which that call hands back.
    for (const ParticleMeshAnimation& clip : ParseMeshAnimations(m_Container->m_MeshAnimNodeName.c_str())) {
        int32_t handle = -1;
        // A clip after a "," blends in over what is left of the one before it.
        if (ZefFailed(
                mesh->PlayAnim(clip.Clip.c_str(), &handle, 1.0f, 0.0f, clip.FollowsComma ? -1.0f : 0.0f, false, false)))
            continue; // a clip the model lacks is skipped
        (void)mesh->SetAnimLooping(handle, clip.Looping);
    }
}

void ParticleEmitterEffectEntity::OnParticleStarted(uint32_t slot, Particle*, uint32_t)
{
    // A new particle breaks the ribbon, so that it is not joined to the place where the slot's
    // last particle was.
    if (m_RenderKind == kRenderTrail)
        m_TrailBroken = true;
    if (m_RenderKind == kRenderMeshes && m_Container != nullptr && !m_Container->m_MeshAnimNodeName.IsEmpty())
        PlayMeshAnimations(slot);
    if (m_Container != nullptr && !m_Container->m_EmitterParticleFX.IsEmpty())
        (void)CreateParticleEffectOnParticle(GetTaskId(), int32_t(slot), m_Container->m_EmitterParticleFX.c_str(),
                                             &m_Position, m_Flags & kPEF_SceneOffset, -1);
}

// The steps work on out in turn: the particle's plain path first, then the realignment with the
// launch location, then the attractor's pull, so their order affects the result.
void ParticleEmitterEffectEntity::ExpiryPosition(Particle* particle, uint32_t t, XVector3* out)
{
    particle->GetPosition(t, out, *m_Container);
    if ((m_Flags & kPEF_FromWeapon) != 0)
        particle->Realign(t, m_Block.RealignTime, m_Block.LaunchLocation, out);
    if ((m_Flags & kPEF_Attractor) != 0)
        particle->Attract(t, m_Position, *m_Container, ParticleEmitterRandom(), out);
}
