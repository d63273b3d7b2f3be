#pragma once
// EFMVMovieLogicEntity: plays one in-engine cut-scene, the movie named by "EFMV.MovieName". It runs
// in the timed queue with the rest of the match, 10 ms a step, and fires each track's events when
// the movie's clock reaches their times; every event goes out as the data values and messages the
// cameras, effects, Gribs, rules and HUD already answer, and the Grib events go to the Grib scene
// player's cut-scene slot. While it plays it sets "EFMV.Active", holds an active object (so the
// turn does not end under it) and routes input through the "EFMVMovie" control group. It is made
// by class name by whoever sets "EFMV.MovieName" (the rules on the level's "EFMV.Play", the end of
// the game, the editor); a skip ("Input.QuitEFMV" unless "EFMV.Unskipable", "Edit.StopEFMV")
// fires only the critical events that are left. Main thread only; at most one plays at a time.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskListenerLink.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class EFMV_BaseEventContainer;
class EFMV_MovieContainer;

class EFMVMovieLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(EFMVMovieLogicEntity, LogicEntity, "{12ee2dc8-a3d4-4018-b303-5b7a5e8fc03f}")
public:
    static constexpr int32_t kUpdateMs = 10;
    static constexpr int32_t kInterestCount = 5;

    EFMVMovieLogicEntity();
    ~EFMVMovieLogicEntity() override;

    // The running player, from its construction to its clean-up; null otherwise.
    static EFMVMovieLogicEntity* GetInstance();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    uint32_t GetClock() const { return m_Clock; }
    bool IsPathRunning() const { return m_PathRunning; }
    bool IsDialogOn() const { return m_DialogOn; }
    bool IsPausedByStop() const { return m_PausedByStop; }

private:
    const EFMV_MovieContainer* Movie() const;
    void Start();
    void CleanUp();
    // Fires the events now due (only the critical ones for a skip); true when every track has
    // fired its last event. The clock moves 10 ms.
    bool Advance(bool criticalOnly);
    void Skip();
    void Fire(const EFMV_BaseEventContainer* event, uint32_t track);
    void FireCamera(const EFMV_BaseEventContainer* event);
    void FireInput(const EFMV_BaseEventContainer* event);
    void FireHudGraphic(const EFMV_BaseEventContainer* event);
    void FireGrib(const EFMV_BaseEventContainer* event);
    void FireWorld(const EFMV_BaseEventContainer* event);

    ZefPtr<XDataResource> m_Movie;
    std::vector<int32_t> m_Next;
    uint32_t m_Clock = 0;
    bool m_PausedByStop = false;
    bool m_DialogOn = false;
    bool m_PathRunning = false;
    bool m_FastForward = false;
    bool m_Removing = false;
    MessageInterestHolder m_Interests[kInterestCount];
    ActiveObjectHandle m_Activity;
    uint32_t m_LoopingSound = 0; // a handle of the game's sounds, 0 for none
    bool m_HudShown = false;
    TaskListenerLink m_InputLink;
};
