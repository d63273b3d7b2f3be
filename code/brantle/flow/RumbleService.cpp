/*
 * Mixes two strength envelopes into one pair of motor speeds. The static starters and the
 * explosion message only fill a channel and set its bit in m_Active: bit 0 for the one-shot, bit 1
 * for the loop. Update does the rest: it advances the active channels by the time passed, then
 * Drive sends the stronger value for each motor. Silence clears the bits, so a rumble cut off that
 * way does not resume and has to be started again.
 */
#include "code/brantle/flow/RumbleService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/input/ZefRumble.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>
#include <cmath>

namespace {

// The weapons' looping rumbles (a burning jet, an earthquake) reach the controller through here.
struct InstallWeaponRumble
{
    // Runs during static initialisation, before any service exists; that works because each hook
    // looks up the service when it is called, not here.
    InstallWeaponRumble()
    {
        WeaponRumbleHooks hooks;
        hooks.startLooping = [](uint8_t light, uint8_t heavy, int32_t rampUpMs) {
            (void)RumbleService::StartLoopingRumble(light, heavy, nullptr, rampUpMs, 0); // no service: no rumble
        };
        hooks.stopLooping = [](int32_t rampDownMs) { RumbleService::StopLoopingRumble(rampDownMs); };
        SetWeaponRumbleHooks(hooks);
        // A hard landing's one-shot (the Gribs live below the flow).
        ZNSetRumbleStarter([](uint8_t light, uint8_t heavy, const XVector3&, int32_t durationMs) {
            (void)RumbleService::StartRumble(light, heavy, nullptr, durationMs, -1, -1); // no service: no rumble
        });
    }
} gInstallWeaponRumble;

} // namespace

RumbleService::RumbleService() = default;

RumbleService::~RumbleService()
{
    // No later Update will bring running motors down, so the zero has to be sent here.
    if (m_DrivenLight != 0 || m_DrivenHeavy != 0)
        ZefRumbleController(0, 0);
}

ZefResult RumbleService::StartRumble(uint8_t light, uint8_t heavy, const void*, int32_t durationMs, int32_t rampUpMs,
                                     int32_t rampDownMs)
{
    RumbleService* service = GetInstance();
    if (service == nullptr)
        return E_FAIL;
    // There is one one-shot channel, so a new request replaces a running one, even a stronger one.
    Channel& channel = service->m_Channels[0];
    channel.Elapsed = 0;
    channel.Duration = uint32_t(durationMs);
    channel.Light = float(light);
    channel.Heavy = float(heavy);
    channel.RampUp = rampUpMs > 0 ? uint32_t(rampUpMs) : 0;
    // A 500 ms rumble with a 200 ms ramp-down starts falling at 300. kNoEnd is the largest
    // uint32_t, which Elapsed can never exceed, so the ramp-down branch is never taken.
    channel.RampDownStart = rampDownMs > 0 ? uint32_t(durationMs) - uint32_t(rampDownMs) : kNoEnd;
    service->m_Active |= 1;
    return S_OK;
}

ZefResult RumbleService::StartLoopingRumble(uint8_t light, uint8_t heavy, const void*, int32_t rampUpMs, int32_t)
{
    RumbleService* service = GetInstance();
    if (service == nullptr)
        return E_FAIL;
    Channel& channel = service->m_Channels[1];
    channel.Elapsed = 0;
    // The loop is not endless: unless it is started again it runs out after this time.
    channel.Duration = kLoopDurationMs;
    channel.Light = float(light);
    channel.Heavy = float(heavy);
    channel.RampUp = rampUpMs > 0 ? uint32_t(rampUpMs) : 0;
    channel.RampDownStart = kNoEnd;
    service->m_Active |= 2;
    return S_OK;
}

void RumbleService::StopLoopingRumble(int32_t rampDownMs)
{
    RumbleService* service = GetInstance();
    if (service == nullptr)
        return;
    // With no ramp the bit is cleared at once, and the next Drive leaves the channel out.
    if (rampDownMs <= 0) {
        service->m_Active &= uint8_t(~2);
        return;
    }
    Channel& channel = service->m_Channels[1];
    // The end is moved to suit the ramp: stopped at 1200 with a 300 ms ramp, the channel ends at
    // 1500 and is at half strength at 1350. The bit stays set so that Update can play the ramp.
    channel.Duration = channel.Elapsed + uint32_t(rampDownMs);
    channel.RampDownStart = channel.Elapsed;
}

void RumbleService::StopAllRumbles()
{
    if (RumbleService* service = GetInstance())
        service->m_Active = 0;
}

uint8_t RumbleService::ExplosionStrength(float impulseMagnitude)
{
    // Full strength is reached at a magnitude of 0.5; 0.25 gives 127.5, cut to 127.
    const float s = impulseMagnitude * 255.0f * 2.0f;
    // Only NaN differs from itself. It gives 0 here, because converting it to an integer is
    // undefined.
    if (!(s == s) || s >= 255.0f)
        return s == s ? 255 : 0;
    return s <= 0.0f ? 0 : uint8_t(s);
}

void RumbleService::AdvanceChannel(uint32_t index, uint32_t dt)
{
    Channel& channel = m_Channels[index];
    const uint8_t bit = uint8_t(1u << index);
    channel.Elapsed += dt;
    if (channel.Elapsed > channel.Duration) {
        m_Active &= uint8_t(~bit);
        return;
    }
    // The gain scales both motors: at 100 ms of a 400 ms ramp-up it is 0.25, so a strength of 200
    // plays as 50.
    float g = 1.0f;
    if (channel.Elapsed < channel.RampUp) {
        g = float(channel.Elapsed) / float(channel.RampUp);
    } else if (channel.Elapsed > channel.RampDownStart) {
        // Duration > elapsed > ramp-down start here, so the span is never 0.
        g = float(channel.Duration - channel.Elapsed) / float(channel.Duration - channel.RampDownStart);
    }
    channel.CurrentLight = std::min(channel.Light * g, channel.Light);
    channel.CurrentHeavy = std::min(channel.Heavy * g, channel.Heavy);
    // Below 1 on both motors the channel counts as finished, which also ends a ramp-down that
    // reaches 0 exactly at Duration.
    if (channel.CurrentLight < 1.0f && channel.CurrentHeavy < 1.0f)
        m_Active &= uint8_t(~bit);
}

bool RumbleService::IsSilenced() const
{
    // Asked every tick: the values are found by name once.
    static ZNDataHandle sRumbleOn("SAVE.Rumble");
    static ZNDataHandle sPopUpLayer("FE.PopUpLayer");
    // A setting that cannot be read counts as switched on.
    uint32_t on = 1;
    if (ZefFailed(sRumbleOn.GetBool(&on)))
        on = 1;
    FlowControlService* flow = FlowControlService::GetInstance();
    int32_t popUp = 0;
    (void)sPopUpLayer.GetInt(&popUp); // none: no pop-up
    return on == 0 || flow == nullptr || flow->IsAttractGameRunning() || popUp != 0 || ZNIsLoadingScreenUp();
}

void RumbleService::Drive()
{
    float light = 0.0f;
    float heavy = 0.0f;
    for (uint32_t i = 0; i < 2; ++i) {
        if ((m_Active & (1u << i)) == 0)
            continue;
        // The channels are not added: the stronger one wins for each motor, so the result stays
        // within 255 and 255 * 257 is exactly 65535.
        light = std::max(light, m_Channels[i].CurrentLight);
        heavy = std::max(heavy, m_Channels[i].CurrentHeavy);
    }
    // 0-255 to the motors' 0-65535.
    const uint16_t l = uint16_t(light * 257.0f);
    const uint16_t h = uint16_t(heavy * 257.0f);
    // The controller is called only when a value changes, not on every tick.
    if (l == m_DrivenLight && h == m_DrivenHeavy)
        return;
    m_DrivenLight = l;
    m_DrivenHeavy = h;
    ZefRumbleController(l, h);
}

int32_t RumbleService::Update(uint32_t timeMs)
{
    // With the bits cleared, Drive finds no channel and sends zero to motors that were still
    // running.
    if (IsSilenced()) {
        if (m_Active != 0)
            StopAllRumbles();
        Drive();
        return 0;
    }
    const uint32_t dt = timeMs - m_LastTime;
    // Stored before the pause check, so paused time is not added to the envelopes afterwards. The
    // unsigned difference also stays right when the clock wraps.
    m_LastTime = timeMs;
    if (ZNIsTaskManagerPaused())
        return 0;
    if ((m_Active & 2) != 0)
        AdvanceChannel(1, dt);
    if ((m_Active & 1) != 0)
        AdvanceChannel(0, dt);
    Drive();
    return 0;
}

ZefResult RumbleService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return ZefResult(0x80004005);
        // without the registry (a test) or the name there is nothing to hear
        (void)ZNRegisterInterest(this, "Explosion", &m_ExplosionInterest);
        return S_OK;
    }
    const ExplosionMessage* explosion =
        ZNIsInterestMessage(message, m_ExplosionInterest) ? AsExplosionMessage(message) : nullptr;
    // An explosion takes over the one-shot channel at full gain with no ramps. A strength of 0
    // still replaces the running one-shot and ends at the next advance. The message then goes on
    // to the base class.
    if (explosion != nullptr) {
        const float magnitude = explosion->GetImpulseMagnitude();
        Channel& channel = m_Channels[0];
        channel.Elapsed = 0;
        channel.Duration = kExplosionMs;
        channel.Light = 0.0f;
        channel.Heavy = float(ExplosionStrength(magnitude));
        channel.RampUp = 0;
        channel.RampDownStart = kNoEnd;
        m_Active |= 1;
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(RumbleService, Service)
