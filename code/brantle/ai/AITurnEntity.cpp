/*
 * Steps through a queue of borrowed AIAction pointers, with only the front one active. Update
 * removes a done front action, starts its successor and ticks it, while HandleMessage passes the
 * Grib's completion reports to the front action between updates. An action's Start can end in
 * OnActionFailed, which empties the queue in the middle of Update, so the queue is tested again
 * after a start. The constructor and destructor maintain the pointer behind Get and
 * AIClearActionQueue.
 */
#include "code/brantle/ai/AITurnEntity.h"

#include "code/brantle/ai/AIAction.h"
#include "code/brantle/ai/AIGribCommand.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIService.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(AITurnEntity, LogicEntity)

namespace {

AITurnEntity* gAITurnEntity = nullptr;

MessageNameHandle sAITurnCommandCompleted("AI.GribCommandCompleted", MessageNameHandle::kStatic);
MessageNameHandle sAITurnMoveFailed("AI.MoveFailed", MessageNameHandle::kStatic);

// The first-person head camera, which a failed action leaves at once.
constexpr int32_t kAITurnHeadCameraKind = 1;

bool AICompletionMatches(int32_t kind, int32_t value)
{
    // Most kinds match only their own number. The two listed kinds also accept other report
    // values: kAIActionSetMove takes 11 or 17, and kAIActionMoveForwardTillInMeleeRange takes 5.
    return kind == value || (kind == kAIActionSetMove && (value == 11 || value == 17)) ||
           (kind == kAIActionMoveForwardTillInMeleeRange && value == 5);
}

} // namespace

AITurnEntity::AITurnEntity()
{
    gAITurnEntity = this;
}

AITurnEntity::~AITurnEntity()
{
    // Cleared only if it still points here, so destroying an older entity doesn't drop a newer
    // one.
    if (gAITurnEntity == this)
        gAITurnEntity = nullptr;
}

AITurnEntity* AITurnEntity::Get()
{
    return gAITurnEntity;
}

void AIClearActionQueue()
{
    if (gAITurnEntity != nullptr)
        gAITurnEntity->ClearQueue();
}

int32_t AITurnEntity::Update(uint32_t timeMs)
{
    if (AIService::IsGameOver())
        return 20;
    // Actions left over when control passes to a Grib that is not computer-controlled must not
    // play on it. Without a service this test is skipped.
    if (AIService::Get() != nullptr && !AIIsActiveGribAIControlled() && !m_Queue.empty())
        ClearQueue();
    if (m_Queue.empty())
        return 20;
    if (m_Queue.front()->IsDone()) {
        // The drop command goes out before the next action starts; sent afterwards, it would
        // cancel what that action had just commanded.
        AISendGribCommand(AIMakeGribCommand(0));
        m_Queue.erase(m_Queue.begin());
        if (!m_Queue.empty())
            StartFrontAction();
    }
    if (!m_Queue.empty()) {
        // Catches an action appended to an empty queue. One started just above already has its
        // started flag set, so it isn't started twice.
        if (!m_Queue.front()->IsStarted())
            StartFrontAction();
        // Starting may have failed the action, and the failure empties the queue.
        if (!m_Queue.empty())
            m_Queue.front()->Update(timeMs);
    }
    return 20;
}

ZefResult AITurnEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class handles initialisation first, and its failure stops the registration. As
        // it has already seen the message, this branch returns without passing it on again.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        MessageNameHandle* names[2] = {&sAITurnCommandCompleted, &sAITurnMoveFailed};
        if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
            for (int i = 0; i < 2; ++i) {
                const int16_t messageId = names[i]->GetId(true);
                // A name without an id is skipped, and its holder stays empty.
                if (messageId == -1)
                    continue;
                const uint16_t interest = uint16_t(messageId);
                (void)registry->RegisterInterest(this, &interest, &m_Interests[i]);
            }
        }
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        ClearQueue();
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sAITurnCommandCompleted)) {
        if (const auto* value = ZefMessageAs<IntMessage>(message))
            OnGribCommandCompleted(value->GetValue());
    }
    return LogicEntity::HandleMessage(message);
}

void AITurnEntity::AppendAIAction(AIAction* action)
{
    // Appending doesn't start the action; the next Update does.
    if (action != nullptr)
        m_Queue.push_back(action);
}

void AITurnEntity::ClearQueue()
{
    m_Queue.clear();
}

void AITurnEntity::ClearQueueAtTurnEnd()
{
    // With a queue of A, B, C where only B outlives the turn, A is dropped and B and C stay. If
    // none outlives it, the search ends at end() and the whole queue goes.
    auto stays = std::find_if(m_Queue.begin(), m_Queue.end(), [](const AIAction* a) { return a->OutlivesTurn(); });
    m_Queue.erase(m_Queue.begin(), stays);
}

void AITurnEntity::StartFrontAction()
{
    if (m_Queue.empty())
        return;
    AIAction* action = m_Queue.front();
    if (AIPlanLogEnabled())
        AIPlanLog("Action: " + action->Describe());
    // The flags are set before Start, so a completion or failure reported from inside Start is not
    // overwritten.
    action->SetDone(false);
    action->SetStarted(true);
    (void)action->Start();
}

void AITurnEntity::OnActionFailed()
{
    // The queue is emptied first, so no old action is left to run when the default turn is
    // requested below.
    ClearQueue();
    AISendGribCommand(AIMakeGribCommand(0));
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    if (cameras != nullptr && cameras->GetCurrentCameraKind() == kAITurnHeadCameraKind)
        cameras->SetCamera("Default");
    AIService::SendPerformDefaultAITurn();
}

void AITurnEntity::OnGribCommandCompleted(int32_t value)
{
    if (m_Queue.empty())
        return;
    AIAction* front = m_Queue.front();
    const int32_t kind = front->GetKind();
    // A mismatch is only logged; the front action is told of the completion in both cases.
    if (!AICompletionMatches(kind, value)) {
        if (XTextStream* log = ZefGetLogStream(kZefLogGameSet, kZefLogInformation)) {
            *log << "Non-matching action complete message.\n";
            *log << "Message sent for action type " << AIActionKindName(value) << "\r\n";
            *log << "Current action is type " << AIActionKindName(kind) << "\r\n";
        }
    }
    front->OnCommandCompleted();
}

void AITurnEntity::ForgetAction(const AIAction* action)
{
    // The pointer is only compared, never followed, so this works while the action is being
    // destroyed.
    m_Queue.erase(std::remove(m_Queue.begin(), m_Queue.end(), action), m_Queue.end());
}
