/*
 * Gives a logic particle emitter a drawn counterpart: a child task that shows the emitter's pool
 * as one sprite set or as one mesh per particle, and plays its sound. The spawn rule makes the
 * child and hands it the emitter's task id, the initialise message builds the instances, and
 * Update then copies particle state into them until clean-up releases them. Pool, container and
 * tick positions stay with the emitter and are only read here, so the drawing follows the logic
 * and does not steer it. An m_Count of zero means undrawn, though the sound still runs.
 */
#include "code/brantle/graphics/ParticleEmitterGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNParticleMeshNames.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/graphics/ParticleEmitterEffectEntity.h"
#include "code/brantle/rules/particles/ParticleEmitterLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ParticleEmitterGraphicEntity, Entity)

namespace {

MessageNameHandle s_PictureGetLaunchPosition("Weapon.GetLaunchPosition", MessageNameHandle::kStatic);

// The spawning rule: a logic emitter that announces itself gets its picture as its child.
bool SpawnLogicEmitterGraphic(BaseTask* logic, TaskId)
{
    auto* emitter = dynamic_cast<ParticleEmitterLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    // False is returned only for a task that is not a logic emitter; from here on the answer is
    // true even when no picture could be made.
    if (emitter == nullptr)
        return false;
    if (tasks == nullptr)
        return true;
    const TaskId id = emitter->GetTaskId();
    // A repeated announcement draws no second picture (an emitter has few children).
    int visited = 0;
    // The walk ends on either empty id, 0 or kNoTask, and after 256 children at the latest.
    for (TaskId child = tasks->GetFirstChildTask(id); child != 0 && child != kNoTask && visited < 256;
         child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<ParticleEmitterGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true;
    ZefPtr<ParticleEmitterGraphicEntity> graphic(
        static_cast<ParticleEmitterGraphicEntity*>(ParticleEmitterGraphicEntity::sClass.CreateInstance()));
    if (!graphic)
        return true;
    // Must come before AddTask: the initialise handler finds the emitter through this id, and
    // without it SetUp has no container to read.
    graphic->SetLogicTask(id);
    (void)tasks->AddTask(graphic.Get(), id); // no room: the effect acts undrawn
    return true;
}

const GraphicSpawnRule s_LogicEmitterSpawnRule(&SpawnLogicEmitterGraphic);

// The collision spheres' debug balls of the logic emitters, while the graphics are built in.
bool MakeParticleDebugBall(ZefPtr<XGraphicalInstanceCore>* ball)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    return resources != nullptr && ZefSucceeded(resources->CreateInstance("Trigger.Ball", ball->Put(), 255, false));
}

// The comma expression installs the maker as a side effect of initialising the constant, whose
// value nothing reads.
[[maybe_unused]] const bool sParticleDebugBallsInstalled = (SetParticleDebugBallMaker(&MakeParticleDebugBall), true);

} // namespace

// Looks the emitter up by id on every call instead of keeping a pointer, so callers must expect
// null once the task is gone or if the id belongs to another type.
ParticleEmitterLogicEntity* ParticleEmitterGraphicEntity::FindEmitter() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? dynamic_cast<ParticleEmitterLogicEntity*>(tasks->GetTask(m_LogicTask)) : nullptr;
}

// The kind is checked before the static_cast, so an instance that is no sprite set yields null
// instead of a wrongly typed pointer.
XSpriteSetInstance* ParticleEmitterGraphicEntity::GetSprites() const
{
    XGraphicalInstanceCore* set = m_SpriteSet.Get();
    return set != nullptr && set->GetKind() == kResourceKindSpriteSet ? static_cast<XSpriteSetInstance*>(set) : nullptr;
}

ZefResult ParticleEmitterGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // SetUp can fail half way, with a sprite set or some meshes already made. Releasing drops
        // those and zeroes m_Count, which makes Update skip the drawing; initialisation still
        // succeeds.
        if (!SetUp())
            ReleaseDrawing(); // nothing to draw with: the emitter acts undrawn
        ParticleEmitterLogicEntity* emitter = FindEmitter();
        if (emitter != nullptr && emitter->GetContainer() != nullptr)
            m_Sound.Make(*emitter->GetContainer(), emitter->GetBasePosition(), false);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Sound.Release(); // a loop would play on for ever
        ReleaseDrawing();
    }
    return Entity::HandleMessage(message);
}

// Fills m_SpriteSet or m_Meshes to match the emitter's pool. It does not undo its work on failure;
// the caller must follow a false with ReleaseDrawing.
bool ParticleEmitterGraphicEntity::SetUp()
{
    ParticleEmitterLogicEntity* emitter = FindEmitter();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    const ParticleEmitterContainer* d = emitter != nullptr ? emitter->GetContainer() : nullptr;
    if (d == nullptr || resources == nullptr || emitter->GetPoolSize() == 0)
        return false;
    m_Count = emitter->GetPoolSize();
    const bool sprites = emitter->GetRenderKind() == 1;
    // Meshes: the record's own, or "Particle.MeshNames" when it names none; without either the
    // picture has nothing to show and goes.
    const MFieldArray<XString>* meshes = sprites ? nullptr : ZNParticleMeshNames(*d);
    if (!sprites && meshes == nullptr)
        return false;
    const char* first = sprites ? d->m_SpriteSet.c_str() : (*meshes)[0].c_str();
    // One sprite set holds the whole pool, while meshes need an instance each: a pool of 40 asks
    // the budget for 1 or for 40.
    const uint32_t need = sprites ? 1u : m_Count;
    if (!ParticleEmitterEffectEntity::FitsBudget(
            need, resources->GetFreeInstances(sprites ? kResourceKindSpriteSet : kResourceKindMesh)))
        return false;
    XResourceDescriptor* found = resources->FindResource(first);
    if (found == nullptr)
        return false;
    if (sprites) {
        const auto bin =
            SceneBinIndex(SceneBinFor(found->GetDefaultSceneBin(), emitter->ParticleEmitter::GetFlags(), *d));
        // A resource can exist under this name and be of another kind; GetSprites then gives null
        // and set-up fails.
        if (ZefFailed(resources->CreateInstance(first, m_SpriteSet.Put(), bin, false)) || GetSprites() == nullptr ||
            ZefFailed(GetSprites()->SetSpriteCount(m_Count)))
            return false;
        // All sprites start disabled, so nothing unset is shown before the first Update writes the
        // arrays.
        if (uint8_t* enables = GetSprites()->GetEnables())
            std::memset(enables, 0, m_Count);
        // A plane-aligned set's sprites lie flat.
        constexpr uint16_t kPlaneAligned = 0x8;
        if (auto* descriptor = dynamic_cast<XSpriteSetDescriptor*>(GetSprites()->GetDescriptor());
            descriptor != nullptr && (descriptor->GetFlags() & kPlaneAligned) != 0)
            (void)GetSprites()->SetPlaneAxes(XVector3{1.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 1.0f});
        (void)m_SpriteSet->SetVisible(true);
        return true;
    }
    const uint32_t names = meshes->GetCount();
    m_Meshes.resize(m_Count);
    for (uint32_t i = 0; i < m_Count; ++i) {
        // The graphics generator picks the look: the match's never serves a picture.
        if (ZefFailed(resources->CreateInstance((*meshes)[Random() % names].c_str(), m_Meshes[i].Put(), 255, false)) ||
            !m_Meshes[i])
            return false;
        (void)m_Meshes[i]->SetVisible(false);
    }
    return true;
}

// Camera space wins over water: with a default bin of 5, a camera-space effect gets 0 even if it
// may enter water, another water effect gets 11, and the rest keep 5.
uint32_t ParticleEmitterGraphicEntity::SceneBinFor(uint32_t defaultBin, uint32_t flags,
                                                   const ParticleEmitterContainer& data)
{
    if ((flags & kPEF_CameraSpace) != 0)
        return 0;
    constexpr uint32_t kUnderWaterBin = 11;
    return data.m_ParticleIsUnderWaterEffect || data.m_ParticleCanEnterWater ? kUnderWaterBin : defaultBin;
}

// Meshes are hidden before their references are dropped, since another holder could keep an
// instance alive. Calling this again is harmless, as everything is already empty.
void ParticleEmitterGraphicEntity::ReleaseDrawing()
{
    for (ZefPtr<XGraphicalInstanceCore>& mesh : m_Meshes)
        if (mesh)
            (void)mesh->SetVisible(false);
    m_Meshes.clear();
    m_SpriteSet.Reset();
    m_Count = 0;
}

int32_t ParticleEmitterGraphicEntity::Update(uint32_t timeMs)
{
    ParticleEmitterLogicEntity* emitter = FindEmitter();
    const ParticleEmitterContainer* d = emitter != nullptr ? emitter->GetContainer() : nullptr;
    ParticlePool* pool = emitter != nullptr ? emitter->GetPool() : nullptr;
    if (d == nullptr || pool == nullptr)
        return kTaskEveryFrame;
    m_Sound.Start();
    // Particles that leave from a weapon are drawn from its drawn muzzle: the weapon says where.
    const bool fromWeapon = (emitter->ParticleEmitter::GetFlags() & kPEF_FromWeapon) != 0;
    // Sent before the launch location is read further down, so that an answer from the weapon is
    // there for this same frame.
    if (fromWeapon)
        (void)ZNBroadcastMessage<TaskMessage>(s_PictureGetLaunchPosition);
    if (m_Count == 0)
        return kTaskEveryFrame;
    const int32_t realignTime = fromWeapon ? ZNDataIntOr("Payload.TimeUntilRealignment", 0) : 0;
    XVector3 launch{};
    (void)ZNGetDataVector("Weapon.GraphicalLaunchLocation", &launch); // none: the logical place
    // The frame's time, never before the last tick (a new match's clock).
    const uint32_t tick = emitter->GetLastUpdateTime();
    // With a last tick at 1000, a frame time of 980 is drawn as 1000 and one of 1016 as 1016.
    const uint32_t t = timeMs > tick ? timeMs : tick;
    const std::vector<XVector3>& ticked = emitter->GetTickPositions();
    // The pool and the tick positions belong to the emitter and may differ in length from what was
    // built here; the smallest of the three keeps every index in range.
    const uint32_t count = std::min({m_Count, pool->GetCount(), uint32_t(ticked.size())});
    XSpriteSetInstance* sprites = GetSprites();
    // Meshes get no colour in this loop, so a record that fades out asks GetSize for shrinking
    // instead.
    const bool shrink = sprites == nullptr && d->m_ParticleAlphaVelocity < 0.0f;
    const uint32_t frames = sprites != nullptr ? sprites->GetFrameCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Particle* particle = pool->GetParticle(i);
        const bool alive = particle != nullptr && particle->IsAlive();
        const ZefVec2f size = alive ? particle->GetSize(t, shrink) : ZefVec2f{0.0f, 0.0f};
        // The attractor draws numbers of the match: an attracted particle is shown where the tick put it.
        XVector3 at = ticked[i];
        if (alive && !d->m_ParticleAttractorIsActive)
            particle->GetPosition(t, &at, *d);
        // Works on the position found above, so it has to follow GetPosition, which would
        // overwrite it.
        if (alive && fromWeapon)
            particle->Realign(t, realignTime, launch, &at);
        // Moves the particle up by its growth over m_Size.y: from 1.0 to 1.5 it rises by 0.5, and
        // a shrinking one sinks.
        if (alive && !d->m_ParticleSizeOriginIsCenterPoint)
            at.y += size.y - particle->m_Size.y;
        if (sprites != nullptr) {
            // A dead particle is only switched off; its other array entries keep old values, which
            // are rewritten once the slot is alive again.
            if (sprites->GetEnables() != nullptr)
                sprites->GetEnables()[i] = alive ? 1 : 0;
            if (!alive)
                continue;
            if (sprites->GetPositions() != nullptr)
                sprites->GetPositions()[i] = at;
            if (sprites->GetColors() != nullptr)
                particle->GetColour(t, &sprites->GetColors()[i], *d);
            if (sprites->GetSizes() != nullptr)
                sprites->GetSizes()[i] = size;
            if (sprites->GetFrames() != nullptr)
                sprites->GetFrames()[i] = particle->GetFrame(t, frames, *d);
            if (sprites->GetRotations() != nullptr)
                sprites->GetRotations()[i] = particle->GetOrientation(t).z;
        } else if (i < m_Meshes.size() && m_Meshes[i]) {
            // Depth takes the width, as a particle's size has two components: a size of 2 by 3
            // scales the mesh by 2, 3, 2.
            XGraphicalInstanceCore* mesh = m_Meshes[i].Get();
            (void)mesh->SetVisible(alive);
            if (!alive)
                continue;
            (void)mesh->SetPosition(at.x, at.y, at.z, false);
            (void)mesh->SetScale(size.x, size.y, size.x, false);
            const XVector3 turn = particle->GetOrientation(t);
            (void)mesh->SetRotation(turn.x, turn.y, turn.z, false);
        }
    }
    // The task keeps running whatever it found, even without an emitter; it does not end itself
    // here.
    return kTaskEveryFrame;
}
