/*
 * Passes payload requests for lights, trails, texts and particle effects to whatever draws them;
 * texts without a hook and effects without a particle handler go to the world installed earlier.
 * Install puts this object in front and remembers its predecessor, and Uninstall undoes that and
 * drops the lights. Lights live in a map under nonzero ids and trails are looked up by task id, so
 * a call whose id finds neither does nothing. FollowModels moves the lights that were never given
 * a position.
 */
#include "code/brantle/graphics/PayloadWorldGraphics.h"

#include "code/brantle/graphics/TrailGraphicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cmath>

namespace {

// The kind is tested before the downcast, so a null model or one of another kind gives null.
XMeshInstance* PayloadWorldMesh(XGraphicalInstanceCore* model)
{
    return model != nullptr && model->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(model) : nullptr;
}

// A world that answers nothing, for whatever no earlier world was installed to answer.
PayloadGraphicWorld gPayloadWorldNothing;
PayloadTextHooks gPayloadTextHooks;

} // namespace

void SetPayloadTextHooks(const PayloadTextHooks& hooks)
{
    // The struct is copied whole, so a default-constructed one takes the hooks out and texts go to
    // the previous world again.
    gPayloadTextHooks = hooks;
}

void PayloadWorldGraphics::Install()
{
    if (m_Installed)
        return;
    PayloadGraphicWorld& current = GetPayloadGraphicWorld();
    // Were this world already in front, remembering it as its own predecessor would make a
    // forwarded call recurse without end.
    m_Previous = &current != this ? &current : &gPayloadWorldNothing;
    SetPayloadGraphicWorld(this);
    m_Installed = true;
}

void PayloadWorldGraphics::Uninstall()
{
    if (!m_Installed)
        return;
    // Only the world in front is put back; one installed after this one stays.
    if (&GetPayloadGraphicWorld() == this)
        SetPayloadGraphicWorld(m_Previous != &gPayloadWorldNothing ? m_Previous : nullptr);
    m_Installed = false;
    // Destroying each Light runs its handle's destructor, which releases the lighting record.
    // m_NextLight goes on counting, so old ids do not soon name new lights after another Install.
    m_Lights.clear();
}

PayloadGraphicWorld* PayloadWorldGraphics::Previous() const
{
    return m_Previous != nullptr ? m_Previous : &gPayloadWorldNothing;
}

PointLightHandle* PayloadWorldGraphics::GetLight(uint32_t light)
{
    auto it = m_Lights.find(light);
    return it != m_Lights.end() ? &it->second->Handle : nullptr;
}

uint32_t PayloadWorldGraphics::CreatePointLight(XGraphicalInstanceCore* model)
{
    if (model == nullptr)
        return 0;
    auto light = std::make_unique<Light>();
    const SceneBinIndex bin = model->GetBin();
    light->Handle.Create(uint8_t(bin), true);
    if (!light->Handle.IsLive())
        return 0; // no lighting service, or its table is full
    light->Model = model;
    // A model that is no mesh gives a null node: the light exists and can follow the model, but is
    // added to no mesh.
    light->Handle.AttachToNode(PayloadWorldMesh(model));
    uint32_t id = m_NextLight++;
    if (id == 0)
        id = m_NextLight++; // 0 names no light
    m_Lights[id] = std::move(light);
    return id;
}

void PayloadWorldGraphics::AttachPointLight(uint32_t light, XGraphicalInstanceCore* model)
{
    auto it = m_Lights.find(light);
    if (it == m_Lights.end())
        return;
    // Placed is left as it is, so a light once given a position does not start to follow the new
    // model.
    it->second->Model = model;
    it->second->Handle.AttachToNode(PayloadWorldMesh(model));
}

void PayloadWorldGraphics::ReleasePointLight(uint32_t light)
{
    m_Lights.erase(light); // the handle releases its record
}

void PayloadWorldGraphics::SetPointLightColour(uint32_t light, float red, float green, float blue)
{
    if (PointLightHandle* handle = GetLight(light))
        handle->SetColor(red, green, blue);
}

void PayloadWorldGraphics::SetPointLightPosition(uint32_t light, const XVector3& position)
{
    auto it = m_Lights.find(light);
    if (it == m_Lights.end())
        return;
    it->second->Placed = true;
    it->second->Handle.SetPosition(position);
}

void PayloadWorldGraphics::FollowModels()
{
    for (auto& [id, light] : m_Lights) {
        if (light->Placed || !light->Model)
            continue;
        const float* at = light->Model->GetPosition();
        // A position that is not finite leaves the light where it was last put.
        if (at != nullptr && std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]))
            light->Handle.SetPosition({at[0], at[1], at[2]});
    }
}

TrailGraphicEntity* PayloadWorldGraphics::FindTrail(TaskId trail) const
{
    TaskManager* manager = ZefGetTaskManager();
    BaseTask* task = manager != nullptr && trail != kNoTask ? manager->GetTask(trail) : nullptr;
    // The id may name a task of another class, so the class is checked before the downcast.
    if (task == nullptr || !task->GetClass()->IsDerivedFrom(&TrailGraphicEntity::sClass))
        return nullptr;
    return static_cast<TrailGraphicEntity*>(task);
}

TaskId PayloadWorldGraphics::AddTrail(TaskId parent, const char* bitmap, int32_t kind, int32_t strands)
{
    TaskManager* manager = ZefGetTaskManager();
    if (manager == nullptr)
        return kNoTask;
    ZefPtr<TrailGraphicEntity> trail(static_cast<TrailGraphicEntity*>(TrailGraphicEntity::sClass.CreateInstance()));
    // A failed instance and a refused task both end as kNoTask; Start runs only for a trail that
    // was added.
    const TaskId id = trail ? manager->AddTask(trail.Get(), parent) : kNoTask;
    if (id == kNoTask)
        return kNoTask;
    trail->Start(bitmap, kind, 0, strands, kDefaultSceneBin);
    return id;
}

// The number is cut to a whole kind: 12.7 gives 12, while -1, 70000 and NaN fail the range test
// and give 0. The test must come before the cast, since converting a float outside the range of
// int32_t is undefined.
TaskId PayloadWorldGraphics::StartTrail(TaskId parent, const char* bitmap, float length)
{
    // The weapons' tables give the length as a number; one that is none gives the default.
    const int32_t kind = length >= 0.0f && length <= 65535.0f ? int32_t(length) : 0;
    return AddTrail(parent, bitmap, kind, 1);
}

void PayloadWorldGraphics::AddTrailPoints(TaskId trail, const XVector3& first, const XVector3& second)
{
    if (TrailGraphicEntity* t = FindTrail(trail))
        t->AddPoint(first, second, 0);
}

void PayloadWorldGraphics::FinishTrail(TaskId trail)
{
    if (TrailGraphicEntity* t = FindTrail(trail))
        t->Finish();
}

TaskId PayloadWorldGraphics::StartStrandTrail(TaskId parent, const char* bitmap, int32_t kind, uint32_t strands)
{
    // Counts above the int32_t range are capped, as 0x80000000 would otherwise turn negative.
    return AddTrail(parent, bitmap, kind, strands > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(strands));
}

void PayloadWorldGraphics::AddTrailCentrePoint(TaskId trail, const XVector3& centre, float halfWidth, uint32_t strand)
{
    if (TrailGraphicEntity* t = FindTrail(trail))
        t->AddCentrePoint(centre, halfWidth, strand);
}

TaskId PayloadWorldGraphics::CreateText(TaskId parent, float scale)
{
    // Each hook is tested for itself. With only some of them set, an id made by one side would
    // reach the other.
    if (gPayloadTextHooks.create != nullptr)
        return gPayloadTextHooks.create(parent, scale);
    return Previous()->CreateText(parent, scale);
}

void PayloadWorldGraphics::ShowText(TaskId text, const char* string, const XVector3& position,
                                    const PayloadTextColour& colour, const PayloadTextColour& outline)
{
    if (gPayloadTextHooks.show != nullptr)
        gPayloadTextHooks.show(text, string, position, colour, outline);
    else
        Previous()->ShowText(text, string, position, colour, outline);
}

void PayloadWorldGraphics::HideText(TaskId text)
{
    if (gPayloadTextHooks.hide != nullptr)
        gPayloadTextHooks.hide(text);
    else
        Previous()->HideText(text);
}

int32_t PayloadWorldGraphics::CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator,
                                                    const char* effect, TaskId owner, uint32_t emitterFlags)
{
    // The handler is looked up at each call, so requests move to it once it exists and back to the
    // previous world once it is gone.
    if (ParticleHandlerService::Get() == nullptr)
        return Previous()->CreateEffectAtLocator(model, locator, effect, owner, emitterFlags);
    // 0 means no effect, and DeleteEffect ignores it while the handler lives.
    if (model == nullptr || effect == nullptr)
        return 0;
    return int32_t(
        CreateParticleEffectAtLocator(model, locator != nullptr ? locator : "", effect, owner, emitterFlags, -1));
}

bool PayloadWorldGraphics::EffectHasCollider(const char* effect)
{
    if (ParticleHandlerService::Get() == nullptr)
        return Previous()->EffectHasCollider(effect);
    return effect != nullptr && ParticleEffectHasCollider(effect);
}

void PayloadWorldGraphics::DeleteEffect(int32_t effect)
{
    if (ParticleHandlerService::Get() == nullptr) {
        Previous()->DeleteEffect(effect);
        return;
    }
    if (effect != 0) // 0 would address every emitter
        DeleteParticleEffect(ParticleEffectId(effect), false);
}
