/*
 * Starts a camera shake and a looping rumble on initialisation, then sends impulses at random
 * intervals from Update. The end message only asks for the task's removal; the clean-up message is
 * what stops the shake and rumble and releases the turn. The shake handle read at the start is
 * kept so that the clean-up can name the shake it ends.
 */
#include "code/brantle/weapons/EarthquakeEffectEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(EarthquakeEffectEntity, LogicEntity)

namespace {

// Shared by all earthquakes and not reset here, so the logged number runs on from one to the next.
uint32_t gEarthquakeImpulses = 0;

MessageNameHandle gEarthquakeImpulse("Earthquake.Impulse", MessageNameHandle::kStatic);
MessageNameHandle gEarthquakeShakeStart("Camera.ShakeStart", MessageNameHandle::kStatic);
MessageNameHandle gEarthquakeShakeEnd("Camera.ShakeEnd", MessageNameHandle::kStatic);

} // namespace

uint32_t EarthquakeEffectEntity::GetImpulseCount()
{
    return gEarthquakeImpulses;
}

uint8_t EarthquakeEffectEntity::RumbleStrength(float magnitude)
{
    const float strength = 200.0f * magnitude;
    // The cap comes before the cast, because converting a float beyond the range of uint8_t is
    // undefined. A magnitude of 0.5 gives 100, and 2.0 gives 400, cut to 255.
    if (strength > 255.0f)
        return 255;
    return strength > 0.0f ? uint8_t(strength) : 0; // NaN and negative shakes rumble not at all
}

ZefResult EarthquakeEffectEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The entity's own clean-up runs before the base class handles the same message.
        CleanUp();
    } else if (ZNIsInterestMessage(message, m_EndInterest)) {
        (void)RemoveTask(); // without a task manager there is nothing to remove
    }
    return LogicEntity::HandleMessage(message);
}

void EarthquakeEffectEntity::Initialise()
{
    if (ZefFailed(ZNRegisterActiveObject("Earthquake", __FILE__, __LINE__, &m_Activity)))
        m_Activity.Reset();                                           // no registry: nothing to hold the turn open with
    (void)ZNRegisterInterest(this, "Earthquake.End", &m_EndInterest); // logged; then it ends with the match
    float magnitude = 0.0f;
    int32_t length = 0;
    (void)ZNGetDataFloat("Earthquake.CameraShakeMagnitude", &magnitude); // absent: no shake
    (void)ZNGetDataInt("Earthquake.Length", &length);                    // as above
    (void)ZNSetDataFloat("Camera.Shake.Magnitude", magnitude);           // no camera values: no shake
    (void)ZNSetDataInt("Camera.Shake.Length", length);                   // as above
    // The magnitude and length must be in place before this message, as it carries neither. The
    // handle is read after it.
    PostWeaponMessage(gEarthquakeShakeStart);
    (void)ZNGetDataInt("Camera.Shake.Handle", &m_ShakeHandle); // no camera: handle 0
    GetWeaponWorld().StartLoopingRumble(0, RumbleStrength(magnitude), XVector3{0.0f, 0.0f, 0.0f}, 1000, 0);
}

void EarthquakeEffectEntity::CleanUp()
{
    GetWeaponWorld().StopLoopingRumble(500);
    PostWeaponInt(gEarthquakeShakeEnd, m_ShakeHandle);
    // Releasing the activity stops this earthquake from holding the turn open.
    m_Activity.Reset();
    m_EndInterest.Reset();
}

int32_t EarthquakeEffectEntity::Update(uint32_t)
{
    // After the game is over the updates go on at the last gap, without impulses or random draws.
    if (IsWeaponGameOver())
        return int32_t(m_uUpdateFreq);
    ++gEarthquakeImpulses;
    ZN_NET_LOG_UNSIGNED("EarthquakeEffectEntity impulse message", gEarthquakeImpulses, true);
    PostWeaponMessage(gEarthquakeImpulse);
    // The remainder is 0 to 179. A draw of 365 leaves 5 and so gives a gap of 25 ms. Each impulse
    // takes one number from the generator, so an extra draw here would shift the sequence for
    // later users.
    m_uUpdateFreq = kShortestImpulseGap + Random() % kImpulseGapSpan;
    ZN_NET_LOG_UNSIGNED("EarthquakeEffectEntity next m_uUpdateFreq ", m_uUpdateFreq, true);
    return int32_t(m_uUpdateFreq);
}
