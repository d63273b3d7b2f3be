#pragma once
// The match driver's ear in the game: a logic task that hears the game's set-up, the turn starts
// and ends, the decision of the match (a side's win, a draw, a mission's success or failure), the end of the game and
// the script failures the game shows on its commentary line at their logical time and tells the driver. It changes
// nothing in the game but for one stand-in: a weapon chosen on the (recorded) weapon panel, which the driver applies as
// the panel would while the game has no panel of its own.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class MatchDriver;

class MatchTurnObserver : public LogicEntity
{
    ZEF_DECLARE_CLASS(MatchTurnObserver, LogicEntity, "{4f2b8e61-0c7a-4d93-b5e2-7a61d0c3f958}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    // Registers the observer's interests; false when a message is not registered.
    bool Listen(MatchDriver* driver);
    void Forget() { m_Driver = nullptr; }

    // The ends a single-player game's script gives it: a tutorial's, a challenge's and a story
    // mission's success and failure.
    static constexpr size_t kMissionEndCount = 6;

private:
    MatchDriver* m_Driver = nullptr;
    MessageInterestHolder m_SetUp;
    MessageInterestHolder m_Started;
    MessageInterestHolder m_Ended;
    MessageInterestHolder m_Win;
    MessageInterestHolder m_Draw;
    MessageInterestHolder m_Commentary;
    MessageInterestHolder m_PanelChoice;
    // With the computer report only.
    MessageInterestHolder m_Sunk;
    MessageInterestHolder m_Explosion;
    MessageInterestHolder m_MissionEnds[kMissionEndCount];
};
