#pragma once
// GribScenePlayerService: plays the Gribs' acting scenes, up to 19 at once, each with its own cast
// and clock, by writing the Grib events of their tracks into the scene manager's actor records.
// Playback slot 0 is kept for the running cut-scene, whose Grib events the cut-scene player hands
// over one by one. Presentation only: it changes actor records, never the match.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/grib/graphics/GribScenePlayer.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class EFMV_BaseEventContainer;
class EFMV_MovieContainer;

class GribScenePlayerService : public Service, public GribScenePlayer, public ZNCutSceneActing
{
    ZEF_DECLARE_CLASS(GribScenePlayerService, Service, "{1f43de6c-e278-4735-aac1-01c2515ae901}")
public:
    static constexpr int32_t kSlotCount = 20;
    // Tracks an acting scene keeps state for; the later tracks of a scene never act.
    static constexpr int32_t kSceneTracks = 20;
    static constexpr int32_t kUpdateMs = 20;

    GribScenePlayerService();
    ~GribScenePlayerService() override;

    // The running service, from its initialise message to its clean-up; null otherwise.
    static GribScenePlayerService* Get();

    // Starts the named scene in the first free slot of 1 to 19, with the cast (actor slots, 127
    // for an empty place) or, for a null cast, with the cast its cast events name. False while a
    // cut-scene runs or when every slot is taken. A name that holds no movie leaves the slot free.
    bool PlaySceneWithCast(const char* scene, const uint8_t* cast);
    bool PlayScene(const char* scene, const uint8_t (&cast)[kSceneCastPlaces]) override;
    // Ends the scene of the slot (a negative slot: nothing); its actors' scene becomes -1.
    void StopScene(int32_t slot) override;
    // One Grib event of the running cut-scene, for the cast member of its track.
    void HandleMovieEvent(const EFMV_BaseEventContainer* event, uint32_t track) override;

    bool IsSlotPlaying(int32_t slot) const;
    // The actor slot of cast member k of a playback slot (127: none).
    uint8_t GetCastActor(int32_t slot, int32_t member) const;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    struct Slot
    {
        ZefPtr<XDataResource> Scene;
        uint8_t Cast[kSceneCastPlaces];
        uint32_t Clock = 0;
        bool FixedCast = false;
        int32_t Next[kSceneTracks] = {};
    };

    static const EFMV_MovieContainer* MovieOf(const Slot& slot);
    // Applies the events now due; true when every track with events has applied its last one.
    bool Advance(int32_t slot);
    void Apply(int32_t slot, const EFMV_BaseEventContainer* event, uint32_t member);
    void ReleaseCast(int32_t slot);

    Slot m_Slots[kSlotCount];
};
