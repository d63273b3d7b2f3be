/*
 * Turns two game messages into settings of the input override slots. Initialising registers both
 * interests; afterwards a turn start or a stop-input message runs its handler and still goes on to
 * the base class. Stopping input only ever sets an override, while a turn start either sets one or
 * clears both. An override therefore stays in force until a turn starts in which a person at this
 * machine plays.
 */
#include "code/brantle/net/game/SpectatorMasterLogicEntity.h"

#include "code/brantle/ai/AIService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(SpectatorMasterLogicEntity, LogicEntity)

namespace {

// The decisions go to the information log with "/NET_LOG" only: they are for tracing a network game.
void SpectatorTrace(const char* text)
{
    const AppData* app = GetAppData();
    if (app == nullptr || !app->NetLog)
        return;
    const TaskManager* tasks = ZefGetTaskManager();
    const uint32_t now = tasks != nullptr ? tasks->GetCurrentTime() : 0;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "NET[" << now << "] " << text << "\r\n";
}

// A null group clears the slot, which is how ProcessTurnStarted gives the keys back. Without the
// input service the call does nothing.
void SpectatorOverride(uint32_t slot, const char* group)
{
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(slot, group);
}

} // namespace

int32_t SpectatorMasterLogicEntity::Update(uint32_t)
{
    // The work is driven by messages alone, so the task asks for no further updates.
    return kTaskNoMoreUpdates;
}

ZefResult SpectatorMasterLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        // Without the vocabulary (a bare test) there is nothing to hear; ZNRegisterInterest logs it.
        (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStartedInterest);
        (void)ZNRegisterInterest(this, "Net.DisableAllInput", &m_DisableAllInputInterest);
        // The base class has already had this message above; returning here keeps it from getting
        // it a second time below.
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_TurnStartedInterest))
        ProcessTurnStarted();
    else if (ZNIsInterestMessage(message, m_DisableAllInputInterest))
        ProcessDisableAllInput();
    return LogicEntity::HandleMessage(message);
}

void SpectatorMasterLogicEntity::ProcessDisableAllInput()
{
    NetService* net = NetService::GetInstance();
    // A game without the network game service is a local one.
    if (net == nullptr) {
        SpectatorOverride(InputTranslationService::kSlotSpectator, "Spectator");
        SpectatorTrace("DisableNetInput received, Spectator override ON");
    } else {
        SpectatorOverride(InputTranslationService::kSlotNetworkSpectator, "NetworkSpectator");
        SpectatorTrace("DisableNetInput received, NetworkSpectator override ON");
        // What this machine's player did up to the turn's end leaves at once, ahead of its record.
        if (ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance())
            store->SendPending();
    }
    if (net != nullptr)
        net->ProcessDisableNetInputMessage();
}

void SpectatorMasterLogicEntity::ProcessTurnStarted()
{
    NetService* net = NetService::GetInstance();
    // ZNNetGameService also answers false when it finds no player for the current team, so such a
    // turn is watched, not played.
    const bool localTurn = net == nullptr || net->IsCurrentTeamLocal();
    SpectatorTrace(localTurn ? "Local player's turn" : "Remote player's turn");
    // Both tests are needed: a computer team of a local game gives localTurn true, yet falls
    // through to the Spectator override below. Without an AI service a local turn counts as a
    // person's.
    if (localTurn && (AIService::Get() == nullptr || !AIService::IsActiveGribAIControlled())) {
        // A person at this machine plays.
        SpectatorOverride(InputTranslationService::kSlotSpectator, nullptr);
        // Both slots are cleared because the last override may have come from either handler.
        SpectatorOverride(InputTranslationService::kSlotNetworkSpectator, nullptr);
        SpectatorTrace("Turn started, Spectator Override OFF");
        return;
    }
    if (net == nullptr) {
        SpectatorOverride(InputTranslationService::kSlotSpectator, "Spectator");
        SpectatorTrace("DisableNetInput received, Spectator override ON");
    } else {
        SpectatorOverride(InputTranslationService::kSlotNetworkSpectator, "NetworkSpectator");
        SpectatorTrace("DisableNetInput received, NetworkSpectator override ON");
    }
}
