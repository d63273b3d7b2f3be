#pragma once
// A sound object as its bank file describes it: how it plays (which samples of which banks,
// chosen how, layered or grouped), its volume, pitch, start delays, loop count, 2-D pan or 3-D
// parameters, volume group and name. Playing never plays the object itself: it makes instances,
// either handed to a caller (CreateInstance, given back with ReleaseInstance) or started and
// forgotten (AutoPlay, gone when they end); the bank updates the objects that have live ones.
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/support/SoundPointerSet.h"

#include <cstdint>

class SoundEffectRecord;
class SoundObjectBank;
class SoundSelector;

enum class SoundObjectKind : int32_t
{
    SampleChoice, // plays one of its entries, chosen by its selection mode
    SampleGroup,  // plays its samples together
    ObjectGroup,  // starts other objects, each after its delay
    Layered,      // layers that follow two control values
};

enum SoundObjectFlags : uint32_t
{
    kSoundObject3D = 1u << 0,
    kSoundObjectHeadRelative = 1u << 1,
    kSoundObjectMuteBeyondMax = 1u << 2,
    kSoundObjectGroupKind = 1u << 3,
    kSoundObjectGroupFlag = 1u << 4,
    kSoundObjectSampleGroupKind = 1u << 5, // also: a per-entry parameter table
    kSoundObjectLayeredKind = 1u << 6,
    kSoundObjectHasEnvelope = 1u << 7,
    kSoundObjectSelectionMask = 3u << 8,
    kSoundObject3DBlock = 1u << 13,
    kSoundObjectGroupLoops = 1u << 14,
};

enum class SoundSelectionMode : int32_t
{
    Random = 0,
    RandomNoRepeat = 1,
    Shuffle = 2,
    Sequential = 3,
};

struct SoundObject3DParams
{
    float Position[3];
    float PositionSpread[3];
    float Spread;
    float MinDistance;
    float ReferenceDistance;
    float MaxDistance;
    float ConeOrientation[3];
    uint32_t ConeInsideAngle;
    uint32_t ConeOutsideAngle;
    int32_t ConeOutsideVolume;
    float Velocity[3];
    bool HeadRelative;
    bool MuteBeyondMax;
};

struct SoundObject2DParams
{
    float Pan;
    float PanSpread;
};

struct SoundLayerHeader
{
    uint32_t Flags; // bit 16: edge flag
    uint32_t LayerLimit;
    uint32_t AxisBSlots;
    uint32_t AxisASlots;
    float DefaultA;
    float DefaultB;
    float OverlapA;
    float OverlapB;
};

// One entry of the object's kind, the fields that kind uses.
struct SoundObjectEntry
{
    int32_t BankId;     // sample bank (object bank for an object group)
    int32_t Index;      // sample (object) index
    int32_t Word3;      // sample choice: volume offset (millibels); sample group: kept
    float PitchRatio;   // sample choice: 2^(offset cents / 1200)
    int32_t Word5;      // sample choice: random volume range (millibels, the word at offset 24)
    int32_t Word6;      // sample choice: random pitch range (cents, the word at offset 20)
    uint8_t EntryFlag;  // sample choice: bit 0 of its flags, the entry's sample loops
    int64_t DelayTicks; // object group: start delay
    int32_t SlotB;      // layered: slot on axis B
    int32_t SlotA;      // layered: slot on axis A
};

struct SoundEnvelopePoint
{
    int32_t First;
    int32_t Second;
};

class SoundObject
{
public:
    SoundObject() = default;
    ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    SoundObjectKind Kind = SoundObjectKind::SampleChoice;
    uint32_t Flags = 0;
    int32_t BankId = -1;
    int32_t Index = 0;
    int32_t Volume = 0; // millibels
    float PitchRatio = 1.0f;
    int64_t MinStartDelay = 0; // ticks
    int64_t MaxStartDelay = 0;
    int32_t LoopCount = 0; // negative: for ever
    // Random variation of every channel its instances start: volume offset drawn from -v..v
    // millibels, pitch factor 2^(k / 1200) with k drawn from -c..c cents. The bank gives none (0);
    // the game may set them. Negative values count as 0; larger than can be heard, as the limit.
    int32_t VolumeSpread = 0;
    int32_t PitchSpread = 0;
    int32_t VolumeGroup = -1; // -1: none
    bool Block3D = false;
    SoundSelectionMode Mode = SoundSelectionMode::Random;

    SoundObject3DParams* Params3D = nullptr; // 3-D objects
    SoundObject2DParams* Params2D = nullptr; // 2-D objects
    float* EntryTable = nullptr;             // per-entry table (x3 for 3-D), filled at run time
    SoundLayerHeader Layers{};
    SoundObjectEntry* Entries = nullptr;
    int32_t EntryCount = 0;
    SoundEnvelopePoint* Envelope = nullptr;
    int32_t EnvelopeCount = 0;
    char* Name = nullptr; // none: the object is never found by name
    // The room-effect properties written to the object (owned; 3-D objects only): every instance
    // made after a write starts with a copy of them.
    SoundEffectRecord* Attachment = nullptr;

    bool Is3D() const { return (Flags & kSoundObject3D) != 0; }
    // 3-D objects only (false otherwise, or without memory): the attachment, made on the first
    // write as the large kind for the source set and the small one for any other set, takes the
    // write. Reads of an object never written give the kind's defaults.
    bool SetEffectProperty(const ZefGuid& set, uint32_t property, const void* value, uint32_t size);
    bool GetEffectProperty(const ZefGuid& set, uint32_t property, void* value, uint32_t size) const;

    // Set by the bank that reads the object.
    SoundObjectBank* Owner = nullptr;
    SoundPlayContext* Context = nullptr;
    SoundSelector* SharedSelector = nullptr; // sample choice: auto plays share it
    SoundEventCallback Callback = nullptr;
    void* CallbackUser = nullptr;
    uint32_t CallbackMask = 0;

    // A stopped instance for a caller; none (the code recorded) when it cannot be made or
    // prepared. The object counts as active in its bank from now on.
    SoundInstance* CreateInstance();
    // Stops and destroys an instance CreateInstance gave.
    void ReleaseInstance(SoundInstance* instance);
    // Starts an instance the object keeps until it ends; false when it could not start.
    bool AutoPlay();
    void StopAutoInstances();
    void StopAllInstances();
    // Per update: auto instances that ended go. False when an instance's step failed.
    bool Update();
    // Instances stop the channels that play samples of that bank.
    void StopSampleBank(int32_t sampleBankId);
    bool HasLiveInstances() { return m_autoInstances.Count() > 0 || m_trackedInstances.Count() > 0; }
    int32_t AutoInstanceCount() { return m_autoInstances.Count(); }
    int32_t TrackedInstanceCount() { return m_trackedInstances.Count(); }

private:
    SoundInstance* NewInstance(bool autoPlay);
    void MarkActive();

    SoundPointerSet m_autoInstances;
    SoundPointerSet m_trackedInstances;
};
