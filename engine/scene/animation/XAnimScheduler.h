#pragma once
// XAnimScheduler: plays the clips of one animation instance over time. A clip starts now, after
// a delay or after everything already scheduled; it may loop; it cross-fades against the playing
// clips that animate the same fields (they overlap); a finished clip leaves its end pose. Each
// Update turns the schedule into the instance's clip weights and clip times.
//
// Play answers a handle by which the clip can be tested, changed and stopped. Entries keep the
// low 16 bits of the handle and lookups compare those bits of the caller's handle, so handles
// stay valid however many clips have been played (two live clips 65,536 plays apart share a
// handle). A negative handle names no clip; -1 is also Play's failure result.
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>
#include <vector>

class XAnimInstance;

// Entry states: weights for 4 are 1, for any state not listed 0.
enum XAnimScheduleState : uint8_t
{
    kScheduleFadingIn = 1,
    kScheduleFadingOut = 2,
    kScheduleFullWeight = 3,
};

struct XAnimScheduleEntry
{
    uint16_t Clip = 0;
    bool Loop = false;
    bool Spare = false;        // kept from the play request; nothing reads it
    bool ManualWeight = false; // the scheduler sets the clip's time, the caller its weight
    uint8_t State = kScheduleFullWeight;
    uint16_t Handle = 0; // the low 16 bits of the handle
    float Start = 0.0f;  // scheduler time at which the clip's own time is 0
    float End = 0.0f;    // Start + duration / speed
    float FadeStart = 0.0f;
    float FadeEnd = 0.0f;
};

class XAnimScheduler : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAnimScheduler, ZefNoParent, "{fc69321e-4514-4e4c-8fd9-5a20e9aed62f}")
    ZEF_DECLARE_INTERFACES()
public:
    // The scheduler interface: the object itself.
    static constexpr ZefGuid kIid = ZefMakeGuid("{970AD78B-F0B3-43EF-9219-B51079AA856C}");
    static constexpr int32_t kStopAll = -1;
    static constexpr int32_t kStopQueued = -2;

    XAnimScheduler() = default;
    ~XAnimScheduler() override;

    // Holds the instance, stops everything and notes which fields each clip animates (from the
    // instance's library at this moment: a library given to the instance later needs another
    // SetInstance).
    virtual ZefResult SetInstance(XAnimInstance* instance);
    // Schedules a clip: delay < 0 waits for everything scheduled (refused while a looping clip
    // is scheduled), fade < 0 fades over what remains of it. The handle, or -1 when refused (no
    // instance or library, a clip index past the library, a speed of 0 or less).
    virtual int32_t Play(uint32_t clip, bool loop, bool spare, float delay, float speed, float fade, bool manualWeight);
    virtual XAnimInstance* GetInstance();
    // Advances the schedule to the time set, sets the instance's weights and time, and (with
    // evaluate) updates the instance, whose result it returns.
    virtual ZefResult Update(bool evaluate);
    virtual ZefResult SetTime(float time);
    // Time from now to the last end of the scheduled clips; false while a looping clip is
    // scheduled (the time then reaches the first looping clip met).
    virtual bool TimeToEnd(float* time);
    virtual bool IsActive(int32_t handle);
    virtual bool IsPlaying(int32_t handle);
    virtual bool SetLoop(int32_t handle, bool loop);
    // A handle, kStopAll (every clip's weight becomes 0) or kStopQueued; true when a clip with
    // the handle was stopped.
    virtual bool Stop(int32_t handle);
    // The playing entry with the handle, else the queued one, else null.
    virtual const XAnimScheduleEntry* Find(int32_t handle);

    float GetTime() const { return m_time; }
    uint32_t GetPlayingCount() const { return uint32_t(m_playing.size()); }
    uint32_t GetQueuedCount() const { return uint32_t(m_queued.size()); }

private:
    XAnimScheduleEntry* FindEntry(int32_t handle, bool queuedToo);
    bool Overlap(uint32_t a, uint32_t b) const;
    float Duration(uint32_t clip);
    uint32_t ClipCount();
    void SetWeight(const XAnimScheduleEntry& entry, float weight);
    float CurrentWeight(const XAnimScheduleEntry& entry);
    float PlannedWeight(const XAnimScheduleEntry& entry) const;
    void SetClipTime(const XAnimScheduleEntry& entry);
    void StartEntry(XAnimScheduleEntry entry);
    void AdvancePlaying();
    void ResolveConflicts();
    void Normalise();

    XAnimInstance* m_instance = nullptr;
    float m_time = 0.0f;
    std::vector<XAnimScheduleEntry> m_playing;
    std::vector<XAnimScheduleEntry> m_queued;
    uint32_t m_nextHandle = 0;
    std::vector<uint32_t> m_masks; // m_maskWords words per clip: bit j for binding j
    uint32_t m_maskWords = 0;
};
