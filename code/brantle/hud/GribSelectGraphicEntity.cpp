/*
 * Shows an arrow, and a spinning mesh where the data has one, over the active Grib while the
 * change-Grib utility runs. The spawn rule makes one arrow for that utility under the spawner, so
 * it can finish its outro after the utility has gone. Initialise sets up both pictures and the
 * start time; Update then follows the Grib, and when GetCurrent gives nothing it plays the outro
 * and removes the task. Clean-up releases both pictures and the live pointer.
 */
#include "code/brantle/hud/GribSelectGraphicEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/weapons/GribSelectLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(GribSelectGraphicEntity, Entity)

namespace {

constexpr uint8_t kGribSelectArrowBin = 32;
constexpr float kGribSelectArrowLift = 40.0f; // view units above the Grib
GribSelectGraphicEntity* gGribSelectGraphicLive = nullptr;

// The change-Grib utility's picture: under the spawning service, as it outlives the utility.
bool SpawnGribSelectGraphic(BaseTask* logic, TaskId spawner)
{
    if (dynamic_cast<GribSelectLogicEntity*>(logic) == nullptr)
        return false;
    TaskManager* tasks = ZefGetTaskManager();
    // True is returned in these cases too, although nothing is made; false is kept for logic tasks
    // of another type.
    if (tasks == nullptr || GribSelectGraphicEntity::GetInstance() != nullptr)
        return true; // one arrow at a time
    ZefPtr<GribSelectGraphicEntity> arrow(
        static_cast<GribSelectGraphicEntity*>(GribSelectGraphicEntity::sClass.CreateInstance()));
    if (arrow)
        (void)tasks->AddTask(arrow.Get(), spawner); // no room: the utility works unseen
    return true;
}

const GraphicSpawnRule gGribSelectGraphicRule(&SpawnGribSelectGraphic);

} // namespace

GribSelectGraphicEntity* GribSelectGraphicEntity::GetInstance()
{
    return gGribSelectGraphicLive;
}

HudArrowPlace GribSelectGraphicEntity::ProjectAbove(float x, float y, float d)
{
    HudArrowPlace place;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d) || d <= 0.0f) {
        place.on = false; // behind the camera: nowhere on screen
        return place;
    }
    // Dividing by depth gives the perspective, and 480 pins far-off points. With depth 100, x 50
    // gives 250, and x 200 gives 1000, held to 480.
    place.x = std::fmax(-480.0f, std::fmin(480.0f, 500.0f * x / d));
    place.y = std::fmax(-480.0f, std::fmin(480.0f, 500.0f * y / d));
    return place;
}

ZefResult GribSelectGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (gGribSelectGraphicLive == this)
            gGribSelectGraphicLive = nullptr;
        m_Arrow.Release();
        m_Holder.Reset();
    }
    return Entity::HandleMessage(message);
}

void GribSelectGraphicEntity::Initialise()
{
    // Without a display the arrow keeps its state; data without the arrow's picture shows a bar.
    if (!m_Arrow.Create(kGribSelectArrowBin, {255, 255, 255, 255}, "HUD.SelectGribArrow"))
        (void)m_Arrow.Create(kGribSelectArrowBin, {255, 255, 255, 255});
    // The holder's clips spin the arrow's locator: in, then the spin looping after it.
    ZefPtr<XGraphicalInstanceCore> holder;
    // The kind is checked because PlayHolderClip and Update cast the holder to XMeshInstance
    // without a test.
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        resources != nullptr &&
        ZefSucceeded(resources->CreateInstance("HUD.GribSelect", holder.Put(), kDefaultSceneBin, false)) && holder &&
        holder->GetKind() == kResourceKindMesh) {
        m_Holder = holder;
        (void)m_Holder->SetScale(5.0f, 5.0f, 5.0f, false);
        PlayHolderClip("Rotation_Intro", 0.0f, false);
        // The loop starts after a delay of the intro's length, in seconds, so that it takes over
        // where the intro ends.
        PlayHolderClip("Rotation_Loop", float(kIntroMs) / 1000.0f, true);
    }
    const TaskManager* tasks = ZefGetTaskManager();
    m_Start = tasks != nullptr ? tasks->GetCurrentTime() : 0u;
    m_OutroStart = kNotStarted;
    gGribSelectGraphicLive = this;
}

int32_t GribSelectGraphicEntity::Update(uint32_t timeMs)
{
    const int32_t g = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* d = g >= 0 && g < 16 ? ZNGetGribData(g) : nullptr;
    // With no active Grib the last colour and place stay; when the projection fails the last place
    // stays.
    if (d != nullptr) {
        Color4ub colour{255, 255, 255, 255};
        if (ZefSucceeded(ZNGetGribAllianceColour(&colour, g))) {
            m_Arrow.SetColour(colour);
            // The holder's coin spins in the same colour as the arrow.
            if (m_Holder)
                (void)static_cast<XMeshInstance*>(m_Holder.Get())
                    ->SetConstantColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
        }
        XVector3 q;
        if (HudGribArrowProject(d->GetPosition(), kGribSelectArrowLift, &q))
            m_Place = ProjectAbove(q.x, q.y, q.z);
    }
    if (GribSelectLogicEntity::GetCurrent() == nullptr) {
        // The start is noted once; later updates measure from it, and after kOutroMs the task
        // removes itself. Unsigned subtraction keeps the difference right when the clock wraps.
        if (m_OutroStart == kNotStarted) {
            m_OutroStart = timeMs;
            if (m_Holder) {
                (void)static_cast<XMeshInstance*>(m_Holder.Get())->StopAnim(-1);
                PlayHolderClip("Rotation_Outro", 0.0f, false);
            }
        } else if (timeMs - m_OutroStart >= kOutroMs) {
            m_Arrow.SetVisible(false);
            (void)RemoveTask(); // already going: nothing more to do
            return 0;
        }
    }
    // The clips: grow in, spin about the upright (the picture narrows and widens), shrink out.
    const uint32_t age = timeMs - m_Start;
    float size = age < kIntroMs ? float(age) / float(kIntroMs) : 1.0f;
    // An outro that begins during the intro does not jump to full size: with the intro at 0.5 and
    // the outro at 0.9, the size is 0.5.
    if (m_OutroStart != kNotStarted)
        size = std::fmin(size, 1.0f - float(timeMs - m_OutroStart) / float(kOutroMs));
    const float spin = std::cos(6.2831853f * float(age % kTurnMs) / float(kTurnMs));
    // At full size a cosine of 1 or -1 gives a width of 19.2; edge on it stops at a tenth, 1.92,
    // so the picture does not vanish. The height is then 38.4.
    const float w = 24.0f * 0.8f * std::fmax(0.1f, std::fabs(spin)) * size, h = 48.0f * 0.8f * size;
    // Brings the 500-based place to units of 320 and 240: 250 by 250 becomes 160 by 120. Half of h
    // is added upwards, so this offset shrinks with the arrow.
    m_Arrow.Place(m_Place.x * 320.0f / 500.0f, m_Place.y * 240.0f / 500.0f + h / 2.0f, w, h);
    m_Arrow.SetVisible(m_Place.on && size > 0.0f);
    if (m_Holder)
        (void)m_Holder->SetPosition(m_Place.x * 320.0f / 500.0f, m_Place.y * 240.0f / 500.0f, 0.0f, false);
    return 0;
}

void GribSelectGraphicEntity::PlayHolderClip(const char* name, float delay, bool looping)
{
    int32_t handle = -1;
    // Callers must have m_Holder set to a mesh; it is not tested here. The handle is wanted just
    // for the looping call.
    auto* holder = static_cast<XMeshInstance*>(m_Holder.Get());
    if (ZefSucceeded(holder->PlayAnim(name, &handle, 1.0f, delay, 0.0f, looping, false)) && looping)
        (void)holder->SetAnimLooping(handle, true);
}
