#pragma once
// GribActor: one of the scene manager's 100 actor slots. A Grib has two (itself and the point it
// looks at); cut-scene cast members take others. The acting scenes and the Grib's graphic write
// commands and targets into it; the Grib's rig carries the commands out and empties them, and
// writes back where the Grib's head is and which way it faces for the casting rules.
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

// Target codes of the look-at and gesture targets beside actor slots.
constexpr int8_t kActorTargetNone = 127;
constexpr int8_t kActorTargetCamera = 126;
constexpr int8_t kActorTargetReset = 125;
constexpr uint8_t kNoActorSlot = 127;
constexpr int32_t kActorSlotCount = 100;

enum GribActorKind : int32_t
{
    kActorFree = 0,
    kActorGrib = 1,
    kActorThreat = 2,
    kActorGoodies = 3,
    kActorDistraction = 4,
    kActorTarget = 5,
};

// First flag byte.
enum GribActorFlags : uint8_t
{
    kActorTargetChanged = 0x01,
    kActorGestureReset = 0x02,
    kActorBlinks = 0x04,
    kActorOnScreen = 0x08,
    kActorTargeted = 0x10,
    kActorSick = 0x20,
    kActorAbducted = 0x40,
    kActorInteresting = 0x80,
};
// Second flag byte.
enum GribActorFlags2 : uint8_t
{
    kActorUnsafe = 0x01,
    kActorSpeakExclusive = 0x02,
    kActorIdle = 0x04,
};

struct GribActor
{
    int8_t LookAtTarget = kActorTargetNone;
    int8_t GestureTarget = kActorTargetNone;
    XString Name;
    XString Phrase;
    XString Mesh;
    XString Effect;
    XString Node;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Facing{0.0f, 0.0f, 1.0f};
    XString Face;
    XString Expression;
    float BlendTime = 0.0f;
    float BlendSpeed = 0.3f;
    float HeadLag = 0.0f;    // degrees
    float HeadOffset = 0.0f; // degrees
    int32_t Kind = kActorFree;
    uint8_t AlliedGroup = 0;
    int32_t ActingEvent = -1;
    int32_t GribSlot = -1;
    uint8_t Flags = 0;
    uint8_t Flags2 = 0;
    int32_t SceneSlot = -1;

    void Reset();
    void SetLookAtTarget(int8_t target);
    void SetGestureTarget(int8_t target);
    void ResetLookAtTarget();
    void ResetGestureTarget();
    void SetSpeech(const char* phrase, bool exclusive);
    void SetAttachment(const char* mesh, const char* node);
    void SetEffect(const char* effect, const char* locator);
    void SetScene(int32_t sceneSlot);
    int8_t TakeLookAtTarget();
    int8_t TakeGestureTarget();
    XString TakeFace();
    XString TakeExpression();
    float TakeBlendTime();

    bool Has(uint8_t flag) const { return (Flags & flag) != 0; }
    void Set(uint8_t flag, bool on) { Flags = on ? uint8_t(Flags | flag) : uint8_t(Flags & ~flag); }
    void Set2(uint8_t flag, bool on) { Flags2 = on ? uint8_t(Flags2 | flag) : uint8_t(Flags2 & ~flag); }
};
