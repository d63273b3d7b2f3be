/*
 * Decides, once per shown second, which ticking loop plays and when the acting triggers are sent.
 * OnSecond sends the trigger first, then starts, swaps or stops loops according to the two
 * thresholds, and last sets the slow loop's volume. The handles m_Slow and m_Fast are the whole
 * playing state: 0 means none, so a loop is started only when its handle is 0. FollowListener
 * moves the loops between those calls, and Stop may be called repeatedly.
 */
#include "code/brantle/hud/HudClockTicking.h"

#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>

namespace {

MessageNameHandle gHudClockActing("Acting.Trigger", MessageNameHandle::kStatic);

void HudClockLog(const char* what, int32_t n)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "HUD clock: " << what << " at " << n << " s\n";
}

uint32_t HudClockStartLoop(ZNGameSounds* sounds, const char* name, float volume)
{
    // Created stopped so that volume and position are in place before the first sample is heard.
    // On failure it returns 0, which the caller stores as "none", so the next second tries again.
    const uint32_t sound = sounds->CreateStoppedSound(name);
    if (sound != 0) {
        sounds->SetVolume(sound, volume); // set before it is heard
        ZNMoveSoundToListener(sounds, sound);
        sounds->StartSound(sound);
    }
    return sound;
}

} // namespace

HudClockTicking::~HudClockTicking()
{
    // Releases loops still held, as their handles are lost with this object.
    Stop();
}

void HudClockTicking::OnSecond(int32_t n, bool quiet)
{
    // Tested for equality and ahead of the sound check: the triggers go out with sound off or in a
    // cut-scene, but a count that jumps from 16 to 14 sends no first call.
    if (n == kFastFrom || n == kSlowFrom) {
        const int32_t event = n == kFastFrom ? int32_t(kActingHurryFinal) : int32_t(kActingHurry);
        const uint8_t actor = ActingTriggerMessage::kNoActor;
        (void)ZNBroadcastMessage<ActingTriggerMessage>(gHudClockActing, event, actor);
        HudClockLog(n == kFastFrom ? "hurry trigger 16" : "hurry trigger 24", n);
    }
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr)
        return; // sound off: nothing ticks
    if (n > kSlowFrom) {
        // Logs only when something was playing, since this branch runs on each second above 15.
        if (m_Slow != 0 || m_Fast != 0)
            HudClockLog("ticking stops", n);
        Stop();
        return;
    }
    if (n > kFastFrom) {
        if (m_Slow == 0 && !quiet) {
            m_SlowVolume = 0.0f;
            m_Slow = HudClockStartLoop(sounds, "ClockSlow", m_SlowVolume);
            if (m_Slow != 0)
                HudClockLog("slow ticking starts", n);
        }
    } else {
        // The slow loop ends before the fast one starts, even when quiet keeps the fast one from
        // starting.
        if (m_Slow != 0) {
            StopSlow();
            HudClockLog("slow ticking stops", n);
        }
        if (m_Fast == 0 && !quiet) {
            m_Fast = HudClockStartLoop(sounds, "ClockFast", 1.0f);
            if (m_Fast != 0)
                HudClockLog("fast ticking starts", n);
        }
    }
    if (m_Slow != 0) {
        // Silent at 15, 0.55 at 10 and 0.99 at 6. A loop first started at 12 gets 0.33 in this
        // same call, so it joins the swell at the right level.
        m_SlowVolume = std::min(1.0f, float(kSlowFrom - n) * kSlowSwell);
        sounds->SetVolume(m_Slow, m_SlowVolume);
    }
}

void HudClockTicking::FollowListener()
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    ZNMoveSoundToListener(sounds, m_Slow);
    ZNMoveSoundToListener(sounds, m_Fast);
}

void HudClockTicking::Stop()
{
    StopSlow();
    StopFast();
}

void HudClockTicking::StopSlow()
{
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Slow != 0)
        sounds->ReleaseSound(m_Slow);
    // Cleared whether or not a release was possible, so a later Stop cannot release the same
    // handle twice.
    m_Slow = 0; // without the sounds installed the handle names nothing any more
    m_SlowVolume = 0.0f;
}

void HudClockTicking::StopFast()
{
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Fast != 0)
        sounds->ReleaseSound(m_Fast);
    m_Fast = 0;
}
