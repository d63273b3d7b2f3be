/*
 * Keeps a fixed pool of falling particles inside a box and writes them to a sprite set.
 * Initialisation runs the base class's handling, then StartWeather sizes the box, fills the pool
 * and, for rain in world space, starts the splash task and the sound. Update then takes the camera
 * pose, recentres the box, tests for cover, wraps the particles and steps the fade last. One
 * countdown, m_FadeRemaining, serves fades in both directions and the final removal. A delete with
 * the matching id only marks the emitter stopped and starts a fade; the task goes from Update once
 * that fade and the splashes are over.
 */
#include "code/brantle/graphics/SnowParticleEmitterEntity.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/graphics/RainGraphicEntity.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(SnowParticleEmitterEntity, ParticleEmitterEffectEntity)

namespace {

// The fly and jetpack cameras, in which rain leans against the flight.
constexpr int32_t kWeatherFlyCamera = 6;
constexpr int32_t kWeatherJetpackCamera = 9;

// Gives 0 for a message that carries no integer; the caller refuses an effect id of 0, so such a
// message can't match.
int32_t WeatherOwnId(const TaskMessage* message)
{
    const auto* value = ZefMessageAs<IntMessage>(message);
    return value != nullptr ? value->GetValue() : 0;
}

MessageNameHandle gWeatherRainAudioCreate("RainAudio.Create", MessageNameHandle::kStatic);
MessageNameHandle gWeatherRainAudioKill("RainAudio.Kill", MessageNameHandle::kStatic);

bool WeatherFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

SnowParticleEmitterEntity::SnowParticleEmitterEntity() = default;

// Works axis by axis, with 2 * half as the span. With half 200 and a box from -200 to 200, 650
// lies 450 past the top, which rounds up to 2 spans of 400 and gives -150. Only y counts for the
// result, because the callers renew a particle that left vertically but not one that slipped out
// sideways.
bool SnowParticleEmitterEntity::WrapIntoBox(XVector3* position, const XVector3& minimum, const XVector3& maximum,
                                            const uint32_t half[3])
{
    float* axes[3] = {&position->x, &position->y, &position->z};
    const float lows[3] = {minimum.x, minimum.y, minimum.z};
    const float highs[3] = {maximum.x, maximum.y, maximum.z};
    bool vertical = false;
    for (int axis = 0; axis < 3; ++axis) {
        float& v = *axes[axis];
        const float span = 2.0f * float(half[axis]);
        if (!std::isfinite(v) || span <= 0.0f) {
            v = (lows[axis] + highs[axis]) * 0.5f; // no number: the centre of the box
            vertical = vertical || axis == 1;
            continue;
        }
        // Taken before the wrap, since afterwards v is back in the box and the exit could no
        // longer be seen.
        const bool outside = v > highs[axis] || v < lows[axis];
        // Whole spans at once: a particle far away (a long pause) comes back in one step.
        if (v > highs[axis])
            v -= span * std::ceil((v - highs[axis]) / span);
        if (v < lows[axis])
            v += span * std::ceil((lows[axis] - v) / span);
        if (axis == 1 && outside)
            vertical = true;
    }
    return vertical;
}

// A false return can leave position and forward already overwritten, so a caller must not rely on
// them then. The axes are written only after all three prove finite.
bool SnowParticleEmitterEntity::CameraPose(XVector3* position, XVector3* forward, XVector3 axes[3]) const
{
    XUnknown* held = GetWorldCamera();
    if (held == nullptr)
        return false;
    auto* camera = static_cast<XCamera*>(static_cast<ZefObjectBase*>(held));
    XVector3 x{};
    XVector3 y{};
    XVector3 z{};
    if (ZefFailed(camera->GetAxes(&x, &y, &z)))
        return false;
    *position = camera->GetPosition();
    // The camera looks along its negative z axis, so forward is that axis negated and brought to
    // length 1. A zero axis falls back to (0, 0, -1) instead of dividing by zero.
    const float length = z.Length();
    *forward = length > 0.0f ? XVector3{-z.x / length, -z.y / length, -z.z / length} : XVector3{0.0f, 0.0f, -1.0f};
    if (!WeatherFinite(x) || !WeatherFinite(y) || !WeatherFinite(z))
        return false;
    axes[0] = x;
    axes[1] = y;
    axes[2] = z;
    return WeatherFinite(*position) && WeatherFinite(*forward);
}

// Takes the point m_ViewDistance ahead of the camera, then adds local x, y and z along the
// camera's own axes. A local origin thus lands exactly on that point.
XVector3 SnowParticleEmitterEntity::ToCameraFront(const XVector3& local, const XVector3& camera,
                                                  const XVector3& forward, const XVector3 axes[3]) const
{
    const XVector3 front{camera.x + forward.x * m_ViewDistance, camera.y + forward.y * m_ViewDistance,
                         camera.z + forward.z * m_ViewDistance};
    return XVector3{front.x + axes[0].x * local.x + axes[1].x * local.y + axes[2].x * local.z,
                    front.y + axes[0].y * local.x + axes[1].y * local.y + axes[2].y * local.z,
                    front.z + axes[0].z * local.x + axes[1].z * local.y + axes[2].z * local.z};
}

void SnowParticleEmitterEntity::CentreBox(const XVector3& centre)
{
    m_BoxCentre = centre;
    m_BoxMin = XVector3{centre.x - float(m_Half[0]), centre.y - float(m_Half[1]), centre.z - float(m_Half[2])};
    m_BoxMax = XVector3{centre.x + float(m_Half[0]), centre.y + float(m_Half[1]), centre.z + float(m_Half[2])};
}

// Sets the direction only and leaves m_FadeRemaining alone. StartWeather and the end of a
// completed fade set the countdown to m_TargetAlpha, ready for the next one.
void SnowParticleEmitterEntity::StartFade(bool fadeIn)
{
    m_FadeFlags = uint8_t(kFadeRunning | (fadeIn ? kFadeIn : 0));
}

ZefResult SnowParticleEmitterEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first because StartWeather reads the container and the pool. If it
        // failed or marked the emitter removed, no weather is started.
        const ZefResult result = ParticleEmitterEffectEntity::HandleMessage(message);
        if (ZefFailed(result) || m_Removed)
            return result;
        const TaskManager* tasks = ZefGetTaskManager();
        StartWeather(tasks != nullptr ? tasks->GetCurrentTime() : 0);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Undoes the slipperiness StartWeather applied, so the ground doesn't stay slippery after
        // the emitter has gone.
        ApplyWeatherSlipperiness(false);
        m_ModeChanged.Reset();
        return ParticleEmitterEffectEntity::HandleMessage(message);
    }
    const bool deleteNow = ZNIsInterestMessage(message, m_DeleteNow);
    if ((ZNIsInterestMessage(message, m_Delete) || deleteNow) && WeatherOwnId(message) == m_EffectId &&
        m_EffectId != 0) {
        // StepFade asks for removal only in the stopped state; without this the fade would end
        // like one under cover and the emitter would live on.
        m_State = kPES_Stopped;
        StartFade(false);
        // Matches the condition under which StartWeather calls StartRain: rain in camera space has
        // neither splashes nor sound to end.
        if (m_Container->m_EmitterType == kRain && (m_Flags & kPEF_CameraSpace) == 0) {
            if (auto* rain = dynamic_cast<RainGraphicEntity*>(m_RainTask != kNoTask && ZefGetTaskManager() != nullptr
                                                                  ? ZefGetTaskManager()->GetTask(m_RainTask)
                                                                  : nullptr))
                rain->Stop();
            (void)ZNBroadcastMessage<TaskMessage>(gWeatherRainAudioKill); // no listener: no sound to end
        }
    } else if (ZNIsInterestMessage(message, m_ModeChanged)) {
        if (CameraManagerService* cameras = CameraManagerService::Get())
            m_CameraKind = cameras->GetCameraKind();
    }
    return ParticleEmitterEffectEntity::HandleMessage(message);
}

void SnowParticleEmitterEntity::StartWeather(uint32_t now)
{
    ApplyWeatherSlipperiness(true);
    (void)ZNRegisterInterest(this, "Camera.GraphicalModeChanged", &m_ModeChanged); // unknown: logged there
    const ParticleEmitterContainer& d = *m_Container;
    XVector3 centre{};
    XVector3 camera{};
    XVector3 forward{0.0f, 0.0f, -1.0f};
    XVector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const bool posed = CameraPose(&camera, &forward, axes);
    // Camera space uses a flat slab round the origin, 1200 by 1200 and 40 deep, which
    // ToCameraFront carries 800 units ahead. World space keeps the default half size of 200 on
    // each axis.
    if ((m_Flags & kPEF_CameraSpace) != 0) {
        m_Half[0] = 600;
        m_Half[1] = 600;
        m_Half[2] = 20;
        m_ViewDistance = 800.0f;
    } else {
        if (posed)
            centre = camera; // no camera yet: round the origin until there is one
        if (d.m_EmitterType == kRain)
            StartRain();
    }
    // Rain is drawn at about half opacity. This is also the length of the fade countdown, so at
    // 0.6 per ms rain needs about 213 ms where snow needs about 425.
    m_TargetAlpha = d.m_EmitterType == kRain ? 128 : 255;
    m_FadeRemaining = m_TargetAlpha;
    CentreBox(centre);
    m_BasePosition = centre;
    m_Position = centre;
    XSpriteSetInstance* sprites = GetSprites();
    XVector3* positions = sprites != nullptr ? sprites->GetPositions() : nullptr;
    ZefVec2f* sizes = sprites != nullptr ? sprites->GetSizes() : nullptr;
    ZefColor4ub* colours = sprites != nullptr ? sprites->GetColors() : nullptr;
    uint8_t* enables = sprites != nullptr ? sprites->GetEnables() : nullptr;
    // Particle i and sprite i share an index, so the set must hold at least m_PoolSize sprites
    // before its arrays are written. Without a usable set the particles are still simulated.
    const bool drawn = positions != nullptr && sizes != nullptr && colours != nullptr && enables != nullptr &&
                       sprites->GetSpriteCount() >= m_PoolSize;
    ZefColor4ub colour{255, 255, 255, m_TargetAlpha};
    if (d.m_ParticleColor.GetCount() != 0) {
        const ZnColor3f& first = d.m_ParticleColor[0];
        // Clamps before converting: zero, negative values and NaN give 0, 1 and above give 255,
        // and 0.5 gives 127.
        auto byte = [](float v) { return v > 0.0f ? (v < 1.0f ? uint8_t(v * 255.0f) : uint8_t(255)) : uint8_t(0); };
        colour = ZefColor4ub{byte(first.r), byte(first.g), byte(first.b), m_TargetAlpha};
    }
    for (uint32_t i = 0; m_Pool && i < m_Pool->GetCount(); ++i) {
        Particle* p = m_Pool->GetParticle(i);
        InitialiseParticle(p, now, true);
        // InitialiseParticle has set a place of its own; wrapping it puts the particle inside the
        // box centred above.
        XVector3 start = p->m_Position;
        (void)WrapIntoBox(&start, m_BoxMin, m_BoxMax, m_Half);
        p->SetPosition(start);
        p->SetAlive(true);
        if (drawn) {
            positions[i] =
                (m_Flags & kPEF_CameraSpace) != 0 && posed ? ToCameraFront(start, camera, forward, axes) : start;
            sizes[i] = p->GetSize(now, false);
            colours[i] = colour;
            enables[i] = 1;
        }
    }
    m_WeatherLastTime = now;
    // Opens Update, which returns early until this is set and so can't use the container or the
    // pool too soon.
    m_WeatherStarted = true;
}

// Sets the two axes the rain sprites are stretched along: a horizontal one at right angles to the
// view, and an upright one that leans in the fly and jetpack cameras.
void SnowParticleEmitterEntity::SetStreakPlane(const XVector3& camera, const XVector3& forward)
{
    // The first call takes the current place as the previous one, so the movement is zero rather
    // than a jump from the origin.
    if (!m_HasPreviousCamera) {
        m_PreviousCamera = camera;
        m_HasPreviousCamera = true;
    }
    const XVector3 first{forward.z, 0.0f, -forward.x};
    XVector3 second{0.0f, 1.0f, 0.0f};
    const float fall = m_Container->m_ParticleVelocity.y;
    if ((m_CameraKind == kWeatherFlyCamera || m_CameraKind == kWeatherJetpackCamera) && fall != 0.0f) {
        const XVector3 moved{camera.x - m_PreviousCamera.x, camera.y - m_PreviousCamera.y,
                             camera.z - m_PreviousCamera.z};
        // Leans by twice the camera's travel since the last call, divided by the fall velocity.
        // With a fall of -10 and a travel of 5 along x, the axis becomes (1, 1, 0), a lean of 45
        // degrees. The test for a zero fall above prevents a division by zero.
        second = XVector3{-2.0f * moved.x / fall, 1.0f - 2.0f * moved.y / fall, -2.0f * moved.z / fall};
    }
    if (XSpriteSetInstance* sprites = GetSprites(); sprites != nullptr && WeatherFinite(second))
        (void)sprites->SetPlaneAxes(first, second); // a set of another class keeps its own plane
    // Updated in each camera kind, so a change to the fly camera starts with one frame's travel
    // and not with all the distance covered before.
    m_PreviousCamera = camera;
}

void SnowParticleEmitterEntity::StartRain()
{
    TaskManager* tasks = ZefGetTaskManager();
    ZefPtr<RainGraphicEntity> rain(static_cast<RainGraphicEntity*>(RainGraphicEntity::sClass.CreateInstance()));
    // The splash task is a child of this one and is later reached only through its id. With
    // kNoTask the lookups give null, and removal doesn't wait for splashes.
    m_RainTask = tasks != nullptr && rain ? tasks->AddTask(rain.Get(), GetTaskId()) : kNoTask; // none: no splashes
    (void)ZNBroadcastMessage<TaskMessage>(gWeatherRainAudioCreate); // no rules service: silent rain
}

// Only asks the child; stopping it is done in HandleMessage on a delete. A task that has already
// ended counts as having no splashes left.
bool SnowParticleEmitterEntity::RainSplashesLeft() const
{
    const TaskManager* tasks = ZefGetTaskManager();
    const auto* rain = dynamic_cast<RainGraphicEntity*>(
        tasks != nullptr && m_RainTask != kNoTask ? tasks->GetTask(m_RainTask) : nullptr);
    return rain != nullptr && rain->GetSplashCount() != 0;
}

bool SnowParticleEmitterEntity::StepFade(uint32_t elapsed)
{
    if ((m_FadeFlags & kFadeRunning) == 0)
        return false;
    const float step = float(elapsed) * kFadeRate;
    // The result is cut to a whole number: 16 ms make a step of 9.6, so 255 becomes 245.
    if (float(m_FadeRemaining) > step) {
        m_FadeRemaining = uint8_t(float(m_FadeRemaining) - step);
        return false;
    }
    // Reaching zero takes a step of its own and the fade stays flagged as running. Update writes
    // colours only while a fade runs, so the next frame can still draw the final alpha before the
    // flags are cleared.
    if (m_FadeRemaining != 0) {
        m_FadeRemaining = 0;
        return false;
    }
    if (m_State == kPES_Stopped)
        return !RainSplashesLeft(); // rain goes once its last splash has faded
    // A fade that didn't belong to a stopped emitter is over: the countdown is refilled for the
    // next one, in either direction.
    m_FadeRemaining = m_TargetAlpha;
    m_FadeFlags = 0;
    return false;
}

int32_t SnowParticleEmitterEntity::Update(uint32_t timeMs)
{
    if (m_Removed || !m_WeatherStarted)
        return kTaskEveryFrame;
    const bool cameraSpace = (m_Flags & kPEF_CameraSpace) != 0;
    XVector3 camera = m_BoxCentre;
    XVector3 forward{0.0f, 0.0f, -1.0f};
    XVector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    if (!CameraPose(&camera, &forward, axes)) {
        // A failed CameraPose may have changed these values, so all are set again. World space
        // keeps the last box centre, which leaves the weather where it was; camera space uses the
        // origin.
        camera = cameraSpace ? XVector3{} : m_BoxCentre;
        forward = XVector3{0.0f, 0.0f, -1.0f};
        axes[0] = XVector3{1.0f, 0.0f, 0.0f};
        axes[1] = XVector3{0.0f, 1.0f, 0.0f};
        axes[2] = XVector3{0.0f, 0.0f, 1.0f};
    } else if (!cameraSpace) {
        CentreBox(camera);
    }
    // A clock that steps back counts as no time passed; the unsigned difference would otherwise be
    // huge and end a fade at once.
    const uint32_t elapsed = timeMs >= m_WeatherLastTime ? timeMs - m_WeatherLastTime : 0u;
    m_WeatherLastTime = timeMs;
    m_LastUpdateTime = timeMs;
    if ((m_Flags & kPEF_CameraSpace) == 0 && ZNDataIntOr("ActiveGribIndex", -1) >= 0) {
        // Sweeps straight up from the camera over 600 units; a hit within that reach counts as
        // cover.
        TrajectorySweep(camera, XVector3{0.0f, 1.0f, 0.0f}, XVector3{}, uint32_t(kCoverReach), true, 0, 0);
        const bool covered = GetLandCollisionQuery().IsHit(uint32_t(kCoverReach));
        // Acts only when the cover changes. Starting a fade on each covered frame would set it
        // running again whenever it ended.
        if (covered && !m_Block.Hidden) {
            m_Block.Hidden = true;
            StartFade(false);
        } else if (!covered && m_Block.Hidden) {
            m_Block.Hidden = false;
            StartFade(true);
        }
    }
    XSpriteSetInstance* sprites = GetSprites();
    XVector3* positions = sprites != nullptr ? sprites->GetPositions() : nullptr;
    ZefColor4ub* colours = sprites != nullptr ? sprites->GetColors() : nullptr;
    uint8_t* enables = sprites != nullptr ? sprites->GetEnables() : nullptr;
    const bool drawn =
        positions != nullptr && colours != nullptr && enables != nullptr && sprites->GetSpriteCount() >= m_PoolSize;
    // Read after the cover test, so a fade begun there already shows in this frame's colours.
    const bool fading = (m_FadeFlags & kFadeRunning) != 0;
    // The countdown falls in both directions, so a fade in draws what has been used up. With a
    // target of 255 and 200 remaining, a fade in gives 55 and a fade out gives 200.
    const uint8_t alpha = (m_FadeFlags & kFadeIn) != 0
                              ? uint8_t(m_TargetAlpha - std::min(m_TargetAlpha, m_FadeRemaining))
                              : m_FadeRemaining;
    for (uint32_t i = 0; m_Pool && i < m_Pool->GetCount(); ++i) {
        Particle* p = m_Pool->GetParticle(i);
        XVector3 at{};
        p->GetPosition(timeMs, &at, *m_Container);
        // A sideways wrap changes only the drawn place. The particle's own track runs on outside
        // the box and is wrapped afresh each frame, possibly by several spans.
        if (WrapIntoBox(&at, m_BoxMin, m_BoxMax, m_Half)) {
            // Out of the bottom (or the top): back in with fresh attributes, at the wrapped place.
            InitialiseParticle(p, timeMs, true);
            // Must follow InitialiseParticle, which sets a position of its own; the wrapped place
            // has to win.
            p->SetPosition(at);
            p->SetAlive(true);
        }
        if (!drawn)
            continue;
        if (fading)
            colours[i] = ZefColor4ub{255, 255, 255, alpha};
        // In camera space the box stays round the origin: the flakes are carried before the camera.
        positions[i] = cameraSpace ? ToCameraFront(at, camera, forward, axes) : at;
        // Hidden sprites stay enabled while the fade runs, since otherwise the weather would
        // vanish at once, and are switched off when it has ended.
        enables[i] = m_Block.Hidden && !fading ? 0 : 1;
    }
    if (m_Container->m_EmitterType == kRain) {
        if (cameraSpace) {
            // Rain before the camera would hang in front of a flying camera: it fades while flying.
            const bool flying = m_CameraKind == kWeatherFlyCamera || m_CameraKind == kWeatherJetpackCamera;
            if (flying && !m_Block.Hidden) {
                m_Block.Hidden = true;
                StartFade(false);
            } else if (!flying && m_Block.Hidden) {
                m_Block.Hidden = false;
                StartFade(true);
            }
        }
        SetStreakPlane(camera, forward);
    }
    // Runs after the sprites are written, so they show the countdown as it stood before this step.
    // m_Removed then makes later updates return early, and the removal is requested only once
    // here.
    if (StepFade(elapsed)) {
        m_Removed = true;
        (void)RemoveTask();
    }
    return kTaskEveryFrame;
}
