#pragma once
// ZNSceneManagerService: the Gribs' acting scenes. It keeps the 100 actor slots through which the
// Gribs, the points they look at and the cut-scene cast take part in scenes; it files the scenes
// under the acting events whose names their names hold, with the cast requirements written in
// their cast members' names; and on each "Acting.Trigger" it picks a scene for the event, casts
// actors into it by those requirements and hands it to the scene player. Presentation only: main
// thread, graphics random generator only, it never changes the match.
#include "code/brantle/grib/graphics/GribActor.h"
#include "code/brantle/grib/graphics/GribScenePlayer.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kActingEventCount = 48;

// The acting events' names, matched in scene names regardless of case.
const char* ActingEventName(int32_t event);

// The rules a cast member's name asks of the actor that fills it.
enum CastRule : uint32_t
{
    kCastCrit = 0x1,
    kCastFriend = 0x2,
    kCastFoe = 0x4,
    kCastSick = 0x8,
    kCastAbducted = 0x10,
    kCastSee = 0x20,
    kCastBlind = 0x40,
    kCastNear = 0x80,
    kCastSpecial = 0x100,
    kCastPayload = 0x200,
    kCastInFront = 0x400,
    kCastBehind = 0x800,
    kCastActive = 0x1000,
    kCastOnScreen = 0x2000,
    kCastIdle = 0x4000,
    kCastTargeted = 0x8000,
    kCastInteresting = 0x10000,
    kCastSafe = 0x20000,
    kCastThreat = 0x40000,
    kCastGoodies = 0x80000,
    kCastDistraction = 0x100000,
    kCastLineOfSight = 0x200000,
};

struct CastRequirement
{
    uint32_t Flags = 0;
    // Cast member numbers; -1 the camera (for Friend and Foe: the current allied group).
    int8_t FriendFoe = -1;
    int8_t See = -1;
    int8_t Near = -1;
    int8_t Blind = -1;
    int8_t Facing = -1;
    uint8_t NearFactor = 20;
};

struct SceneEntry
{
    XString Name;
    uint16_t Variant = 0;
    std::vector<CastRequirement> Cast;
};

class ZNSceneManagerService : public Service
{
    ZEF_DECLARE_CLASS(ZNSceneManagerService, Service, "{7d0c3a52-91e4-4b8f-a6d3-5e2f18c4b907}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    static ZNSceneManagerService* Get();

    // The slot at the top of the free stack (99 first), reset, named and of the kind; 127 when
    // every slot is in use.
    uint8_t AddActor(const char* name, int32_t kind);
    void RemoveActor(uint8_t slot);
    // None for a slot outside 0-99.
    GribActor* GetActor(int32_t slot);
    uint8_t FindActor(const char* name) const;
    XVector3 GetActorPosition(int32_t slot);
    bool IsUsed(int32_t slot) const { return slot >= 0 && slot < kActorSlotCount && m_Used[slot]; }

    // Files a scene under every acting event its name holds. A scene whose cast is larger than
    // the cast places, or whose cast names end in a rule word whose number is missing, is
    // refused (E_INVALIDARG, one log line).
    ZefResult FileScene(const char* name, const std::vector<std::string>& castNames);
    // Files every movie among the data values, named by its value's name, its cast by its tracks'
    // tags; done once as the service starts, with the data loaded then.
    void FileScenes();
    const std::vector<SceneEntry>& GetScenes(int32_t event) const { return m_Lists[event]; }
    static CastRequirement ParseCastName(const char* name, bool* complete);

    void SetCurrentAlliedGroup(uint8_t group) { m_CurrentAlliedGroup = group; }
    uint8_t GetCurrentAlliedGroup() const { return m_CurrentAlliedGroup; }

    void OnActingTrigger(int32_t event, uint8_t actor);

private:
    struct CastCall
    {
        uint8_t Primary = kNoActorSlot;
        uint8_t Active = kNoActorSlot;
        bool BusyMark = false;
        bool IdleAllowed = false;
        bool SpecialFailsScene = true;
    };
    void StartUp();
    void CleanUp();
    bool CastScene(int32_t event, const CastCall& call, std::vector<uint8_t>* first, std::vector<uint8_t>* second);
    bool Passes(uint8_t slot, const CastRequirement& member, const uint8_t (&cast)[kSceneCastPlaces],
                const CastCall& call);
    bool MemberPoint(int8_t member, const uint8_t (&cast)[kSceneCastPlaces], XVector3* point, int32_t* actor);
    void Shuffle(std::vector<uint8_t>* pool);
    std::vector<uint8_t> PresentGribs() const;
    void RotateList(int32_t event);

    bool m_Used[kActorSlotCount] = {};
    GribActor m_Actors[kActorSlotCount];
    uint8_t m_Free[kActorSlotCount] = {};
    int32_t m_Top = -1;
    uint8_t m_CurrentAlliedGroup = 0;
    MessageInterestHolder m_Interest;
    std::vector<SceneEntry> m_Lists[kActingEventCount];
};
