/*
 * Translates game messages into calls on the match driver. Listen registers an interest for each
 * message name and keeps it in a holder; HandleMessage compares an arriving message with those
 * holders and makes the matching call. The driver pointer links the two: while it is null,
 * messages only pass through to the base class.
 */
#include "tools/brantlematch/MatchTurnObserver.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "tools/brantlematch/MatchDriver.h"

#include <iterator>
#include <string>

ZEF_IMPLEMENT_CLASS(MatchTurnObserver, LogicEntity)

namespace {

// The outcome each mission end gives, in the order of m_MissionEnds.
const char* const kMissionEnds[][2] = {
    {"GameLogic.Tutorial.Success", "tutorial won"},   {"GameLogic.Tutorial.Failure", "tutorial lost"},
    {"GameLogic.Challenge.Success", "challenge won"}, {"GameLogic.Challenge.Failure", "challenge lost"},
    {"GameLogic.Mission.Success", "mission won"},     {"GameLogic.Mission.Failure", "mission lost"}};
// Row and holder share an index, so a row added to the table without raising the count stops the
// build instead of running past m_MissionEnds.
static_assert(std::size(kMissionEnds) == MatchTurnObserver::kMissionEndCount);

} // namespace

// The driver must not be null, as it is asked about the report here. Registration stops at the
// first failure and does not undo the earlier ones; the driver stays set even then.
bool MatchTurnObserver::Listen(MatchDriver* driver)
{
    m_Driver = driver;
    for (size_t end = 0; end < std::size(kMissionEnds); ++end)
        if (ZefFailed(ZNRegisterInterest(this, kMissionEnds[end][0], &m_MissionEnds[end])))
            return false;
    // These two are registered only when the driver wants the computer report.
    if (driver->WantsComputerReport() && (ZefFailed(ZNRegisterInterest(this, "Payload.Sunk", &m_Sunk)) ||
                                          ZefFailed(ZNRegisterInterest(this, "Explosion", &m_Explosion))))
        return false;
    return ZefSucceeded(ZNRegisterInterest(this, "GS.StopSharingData", &m_SetUp)) &&
           ZefSucceeded(ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_Started)) &&
           ZefSucceeded(ZNRegisterInterest(this, "GameLogic.Turn.Ended", &m_Ended)) &&
           ZefSucceeded(ZNRegisterInterest(this, "GameLogic.Win", &m_Win)) &&
           ZefSucceeded(ZNRegisterInterest(this, "GameLogic.Draw", &m_Draw)) &&
           ZefSucceeded(ZNRegisterInterest(this, "CommentaryPanel.DebugText", &m_Commentary)) &&
           ZefSucceeded(ZNRegisterInterest(this, "Weapon.DelayedPanelChanged", &m_PanelChoice));
}

// Outcomes reach the driver as short texts: a win message with value 2 becomes "win 2". That
// string is a temporary that ends with the call, so the driver must copy it to keep it.
ZefResult MatchTurnObserver::HandleMessage(TaskMessage* message)
{
    // Null before Listen and again after Forget, so a message arriving then cannot reach a driver.
    if (m_Driver != nullptr) {
        if (ZNIsInterestMessage(message, m_SetUp)) {
            m_Driver->OnGameSetUp();
        } else if (ZNIsInterestMessage(message, m_Started)) {
            m_Driver->OnTurnStarted();
        } else if (ZNIsInterestMessage(message, m_Ended)) {
            m_Driver->OnTurnEnded();
        } else if (ZNIsInterestMessage(message, m_Win)) {
            // A win that names no team is refused by the game, and so here.
            if (const auto* win = ZefMessageAs<IntMessage>(message))
                m_Driver->OnGameDecided(("win " + std::to_string(win->GetValue())).c_str());
        } else if (ZNIsInterestMessage(message, m_Draw)) {
            m_Driver->OnGameDecided("draw");
        } else if (ZNIsInterestMessage(message, m_Commentary)) {
            // The text is the sender's, good while the message is delivered.
            if (const char* text = ZefMessageText(message))
                m_Driver->OnCommentary(text);
        } else if (ZNIsInterestMessage(message, m_Sunk)) {
            m_Driver->OnPayloadSunk();
        } else if (ZNIsInterestMessage(message, m_Explosion)) {
            m_Driver->OnExplosion();
        } else if (ZNIsInterestMessage(message, m_PanelChoice)) {
            // A message without a whole-number payload is dropped, since there is no choice to
            // pass on.
            if (const auto* choice = ZefMessageAs<IntMessage>(message))
                m_Driver->OnWeaponPanelChoice(choice->GetValue());
        } else {
            // The index of the matching holder picks the outcome: index 3 is the challenge failure
            // and reports "challenge lost".
            for (size_t end = 0; end < std::size(kMissionEnds); ++end)
                if (ZNIsInterestMessage(message, m_MissionEnds[end]))
                    m_Driver->OnGameDecided(kMissionEnds[end][1]);
        }
    }
    // Runs for every message, handled above or not, so the base class still sees them all and its
    // result is returned.
    return LogicEntity::HandleMessage(message);
}
