/*
 * Passes the game's calls on to one bound runtime instance and turns its answers into S_OK or
 * E_FAIL. Bind switches manager, slot and instance together: it gives up the old ones, then takes
 * the new and registers OnRuntimeEvent on it. That callback brings data the other way, leaving the
 * last channel-playing value in a member for GetEventValue. The transport calls first test the
 * state through IsPlaying and IsPaused, then take the manager's lock and act.
 */
#include "engine/sound/XSoundInstance.h"

#include "engine/sound/SoundAudioManager.h"
#include "engine/sound/banks/SoundLayeredInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSampleChoiceInstance.h"

#include <mutex>

namespace {
// Every runtime call of a sound goes under its manager's lock.
struct SoundInstanceHold
{
    // Without a manager nothing is locked. Holds nest on one thread, as when Pause keeps its hold
    // while Stop takes more of them, so the mutex has to be recursive.
    explicit SoundInstanceHold(SoundAudioManager* manager) : m_Lock(manager ? &manager->Lock() : nullptr)
    {
        if (m_Lock)
            m_Lock->lock();
    }
    ~SoundInstanceHold()
    {
        if (m_Lock)
            m_Lock->unlock();
    }
    // A copy would unlock the same mutex a second time, so copying is ruled out.
    SoundInstanceHold(const SoundInstanceHold&) = delete;
    SoundInstanceHold& operator=(const SoundInstanceHold&) = delete;
    std::recursive_mutex* m_Lock;
};
} // namespace

XSoundInstance::~XSoundInstance()
{
    // Binding to nothing gives back the slot's count and the instance, and removes the callback
    // that carries this object's address.
    Bind(nullptr, -1, nullptr);
}

void XSoundInstance::Bind(SoundAudioManager* manager, int32_t slot, SoundInstance* instance)
{
    // The slot is given up only if one was counted, so each +1 below is matched by one -1. A
    // negative slot means no bank slot.
    if (m_Manager && m_Slot >= 0)
        m_Manager->AddSlotInstance(m_Slot, -1);
    m_Slot = -1;
    if (m_Instance) {
        // m_Manager must still be the old manager here, because its lock guards the old instance.
        // It is replaced only after the release.
        SoundInstanceHold hold(m_Manager);
        // The callback is cleared before the release, so that an event raised while the instance
        // is handed back does not reach this object.
        m_Instance->SetCallback(nullptr, nullptr, 0);
        m_Instance->Object()->ReleaseInstance(m_Instance);
        m_Instance = nullptr;
    }
    m_Manager = manager;
    m_Slot = slot;
    m_Instance = instance;
    if (m_Manager && m_Slot >= 0)
        m_Manager->AddSlotInstance(m_Slot, 1);
    if (m_Instance) {
        m_Released = false;
        SoundInstanceHold hold(m_Manager);
        // All event bits are asked for; OnRuntimeEvent picks out the two it uses.
        m_Instance->SetCallback(&XSoundInstance::OnRuntimeEvent, this, ~uint32_t(0));
    }
}

void XSoundInstance::OnRuntimeEvent(void*, int32_t, int32_t, uint32_t event, intptr_t, intptr_t b, void* user)
{
    auto* self = static_cast<XSoundInstance*>(user);
    // A zero value is ignored, so the previous one stays readable.
    if (event == kSoundEventChannelPlaying && b != 0)
        self->m_EventValue = int32_t(b);
    else if (event == kSoundEventInstanceDestroyed)
        self->m_Released = true;
}

ZefResult XSoundInstance::Play()
{
    // A paused sound is not playing by IsPlaying, so Play also gets past this test and continues
    // it through PlayOrResume.
    if (!m_Instance || IsPlaying())
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    // The old value is cleared before the start, not after it, so a value reported during the
    // start is kept.
    m_EventValue = -1;
    return m_Instance->PlayOrResume() ? S_OK : E_FAIL;
}

ZefResult XSoundInstance::Stop()
{
    if (!m_Instance || (!IsPlaying() && !IsPaused()))
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    return m_Instance->StopNowChecked() ? S_OK : E_FAIL;
}

ZefResult XSoundInstance::Pause()
{
    if (!m_Instance || !IsPlaying())
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    // Only a sample choice can be paused in place. A sound of another kind is stopped instead, and
    // the answer is that of Stop.
    if (SoundSampleChoiceInstance* choice = m_Instance->AsSampleChoice())
        return choice->Pause() ? S_OK : E_FAIL;
    return Stop();
}

ZefResult XSoundInstance::Resume()
{
    if (!m_Instance || !IsPaused())
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    m_EventValue = -1;
    return m_Instance->PlayOrResume() ? S_OK : E_FAIL;
}

bool XSoundInstance::IsPlaying()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    uint32_t state = m_Instance->State();
    // A finished sound still counts as playing until a later update moves it on to stopped. The
    // started state is left to IsStarting.
    return !m_Instance->IsPaused() && (state == kSoundInstanceRunning || state == kSoundInstanceFinished);
}

bool XSoundInstance::IsPaused()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    return m_Instance->IsPaused();
}

bool XSoundInstance::IsStarting()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    return m_Instance->State() == kSoundInstanceStarted;
}

bool XSoundInstance::IsLooping()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    const SoundObject* object = m_Instance->Object();
    // A negative loop count means endless play-throughs. Otherwise only a sample choice can loop,
    // through bit 0 of one of its entries.
    if (object->LoopCount < 0)
        return true;
    if (object->Kind != SoundObjectKind::SampleChoice)
        return false;
    for (int32_t i = 0; i < object->EntryCount; ++i)
        if ((object->Entries[i].EntryFlag & 1) != 0)
            return true;
    return false;
}

bool XSoundInstance::HasFlaggedEntry()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    const SoundObject* object = m_Instance->Object();
    // Kinds other than sample choice answer true without a look at their entries, unlike in
    // IsLooping.
    if (object->Kind != SoundObjectKind::SampleChoice)
        return true;
    for (int32_t i = object->EntryCount - 1; i >= 0; --i)
        if (object->Entries[i].EntryFlag & 1)
            return true;
    return false;
}

ZefResult XSoundInstance::GetEventValue(int32_t* out)
{
    // -1 stands for no value yet, so it can never be read back as a value, even after
    // SetEventValue(-1).
    if (out == nullptr || !IsPlaying() || m_EventValue == -1)
        return E_FAIL;
    *out = m_EventValue;
    return S_OK;
}

ZefResult XSoundInstance::SetEventValue(int32_t value)
{
    SoundInstanceHold hold(m_Manager);
    m_EventValue = value;
    return S_OK;
}

ZefResult XSoundInstance::SetPanTableEntry(float value, uint32_t index)
{
    if (!m_Instance)
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    // Only a 2-D sound whose object has per-entry values has a pan table.
    if (m_Instance->Is3D() || m_Instance->TableValueCount() == 0)
        return E_FAIL;
    // An index past the table sets nothing.
    if (index >= m_Instance->TableValueCount())
        return S_OK;
    return m_Instance->SetTableValue(index, value) ? S_OK : E_FAIL;
}

ZefResult XSoundInstance::SetVectorParam(int32_t kind, const XVector3& value)
{
    if (!m_Instance)
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    // x is negated as it is for the listener's position, so that sound and listener lie in the
    // same space.
    SoundVector mirrored{-value.x, value.y, value.z};
    if (kind == kXSoundPosition)
        return m_Instance->SetPosition(mirrored) ? S_OK : E_FAIL;
    if (kind == kXSoundVelocity)
        return m_Instance->SetVelocity(mirrored) ? S_OK : E_FAIL;
    return E_FAIL;
}

ZefResult XSoundInstance::SetFloatParam(int32_t kind, float value)
{
    if (!m_Instance)
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    switch (kind) {
    case kXSoundVolume:
        // The gain sent is the product with the channel volume: 0.5 at a channel volume of 0.8
        // gives 0.4. GetFloatParam reads the runtime's gain, so it sees the product and not the
        // 0.5.
        m_Instance->SetVolumeGain(value * m_ChannelVolume);
        return S_OK;
    case kXSoundChannelVolume:
        m_ChannelVolume = value;
        m_Instance->SetVolumeGain(value);
        return S_OK;
    case kXSoundPan:
        return m_Instance->SetPan(value) ? S_OK : E_FAIL;
    case kXSoundLowpass:
        return m_Instance->SetLowpass(value) ? S_OK : E_FAIL;
    case kXSoundLayerA:
    case kXSoundLayerB:
        // The layer controls exist only on a layered sound; for another kind AsLayered gives null
        // and the call fails.
        if (SoundLayeredInstance* layered = m_Instance->AsLayered()) {
            if (kind == kXSoundLayerA)
                layered->SetControlA(value);
            else
                layered->SetControlB(value);
            return S_OK;
        }
        return E_FAIL;
    default:
        return E_FAIL;
    }
}

ZefResult XSoundInstance::SetIntParam(int32_t kind, int32_t value)
{
    // The user value never reaches the runtime, so it can be set and read with no instance bound
    // and without the lock.
    if (kind == kXSoundUserValue) {
        m_UserValue = value;
        return S_OK;
    }
    if (!m_Instance || kind != kXSoundPitch)
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    m_Instance->SetPitch(float(value));
    return S_OK;
}

ZefResult XSoundInstance::GetVectorParam(int32_t kind, XVector3* out)
{
    // Only a 3-D sound answers vector reads. The output is left untouched on every failure.
    if (!m_Instance || out == nullptr || !m_Instance->Is3D())
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    const SoundVector* v = kind == kXSoundPosition   ? &m_Instance->GetPosition()
                           : kind == kXSoundVelocity ? &m_Instance->GetVelocity()
                                                     : nullptr;
    if (v == nullptr)
        return E_FAIL;
    *out = XVector3{v->X, v->Y, v->Z};
    return S_OK;
}

ZefResult XSoundInstance::GetFloatParam(int32_t kind, float* out)
{
    if (!m_Instance || out == nullptr)
        return E_FAIL;
    SoundInstanceHold hold(m_Manager);
    if (kind == kXSoundVolume) {
        *out = m_Instance->GetVolumeGain();
        return S_OK;
    }
    // The pan of a 3-D sound is not readable: the test fails, no later branch takes this kind, and
    // the call ends in E_FAIL.
    if (kind == kXSoundPan && !m_Instance->Is3D()) {
        *out = m_Instance->GetPan();
        return S_OK;
    }
    if (kind == kXSoundLowpass) {
        *out = float(m_Instance->GetLowpass());
        return S_OK;
    }
    if (SoundLayeredInstance* layered = m_Instance->AsLayered();
        layered && (kind == kXSoundLayerA || kind == kXSoundLayerB)) {
        *out = kind == kXSoundLayerA ? layered->GetControlA() : layered->GetControlB();
        return S_OK;
    }
    return E_FAIL;
}

ZefResult XSoundInstance::GetIntParam(int32_t kind, int32_t* out)
{
    if (out == nullptr)
        return E_FAIL;
    if (kind == kXSoundUserValue) {
        *out = m_UserValue;
        return S_OK;
    }
    if (!m_Instance || kind != kXSoundPitch)
        return E_FAIL;
    // The conversion below drops a fraction, so a runtime pitch of 1.5 would read as 1.
    SoundInstanceHold hold(m_Manager);
    *out = int32_t(m_Instance->GetPitch());
    return S_OK;
}

bool XSoundInstance::Is3D()
{
    if (!m_Instance)
        return false;
    SoundInstanceHold hold(m_Manager);
    return m_Instance->Is3D();
}

ZEF_IMPLEMENT_CLASS(XSoundInstance, ZefNoParent)
