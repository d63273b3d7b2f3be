#pragma once
// A sound the game holds: a runtime instance of a sound object, bound to the bank slot it came
// from so the bank stays loaded while the sound lives. Created stopped by the audio manager; the
// game plays, stops, pauses and resumes it and sets its volume, pitch, pan or position. Every
// call that reaches the runtime takes the manager's lock. Answers S_OK or E_FAIL; E_FAIL also
// when no runtime instance is bound.
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

class SoundAudioManager;
class SoundInstance;

// Parameter kinds of the Set/Get*Param operations.
enum XSoundParam : int32_t
{
    kXSoundVolume = 1,        // float
    kXSoundChannelVolume = 2, // float, set only
    kXSoundPitch = 3,         // int ratio
    kXSoundPosition = 4,      // vector
    kXSoundVelocity = 5,      // vector
    kXSoundPan = 6,           // float
    kXSoundUserValue = 8,     // int, kept here only
    kXSoundLayerA = 9,        // float, layered sounds
    kXSoundLayerB = 10,       // float, layered sounds
    kXSoundLowpass = 11,      // float, the cut-off of a low-pass in hertz; 0 = none
};

class XSoundInstance : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XSoundInstance, ZefNoParent, "{C5A1E7D2-9B3F-4F08-8D6E-51A2B4C7E9F3}")
public:
    ~XSoundInstance() override;

    ZefResult Play();
    ZefResult Stop();
    ZefResult Pause();
    ZefResult Resume();
    bool IsPlaying();
    bool IsPaused();
    bool IsStarting();
    bool HasFlaggedEntry();
    // Whether it plays until stopped: its object loops for ever or a sample it chooses loops.
    bool IsLooping();
    ZefResult GetEventValue(int32_t* out);
    ZefResult SetEventValue(int32_t value);
    ZefResult SetPanTableEntry(float value, uint32_t index);
    ZefResult SetVectorParam(int32_t kind, const XVector3& value);
    ZefResult SetFloatParam(int32_t kind, float value);
    ZefResult SetIntParam(int32_t kind, int32_t value);
    ZefResult GetVectorParam(int32_t kind, XVector3* out);
    ZefResult GetFloatParam(int32_t kind, float* out);
    ZefResult GetIntParam(int32_t kind, int32_t* out);
    bool Is3D();

    // Leaves the old slot and runtime instance (stopping and handing it back) and takes the new.
    void Bind(SoundAudioManager* manager, int32_t slot, SoundInstance* instance);
    SoundInstance* GetRuntimeInstance() const { return m_Instance; }
    int32_t GetSlot() const { return m_Slot; }
    SoundAudioManager* GetManager() const { return m_Manager; }

private:
    static void OnRuntimeEvent(void* source, int32_t bankId, int32_t objectIndex, uint32_t event, intptr_t a,
                               intptr_t b, void* user);

    SoundAudioManager* m_Manager = nullptr;
    int32_t m_Slot = -1;
    SoundInstance* m_Instance = nullptr;
    float m_ChannelVolume = 1.0f;
    int32_t m_EventValue = -1;
    int32_t m_UserValue = 0;
    bool m_Released = false;
};
