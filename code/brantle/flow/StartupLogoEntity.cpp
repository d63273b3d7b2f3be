/*
 * Reduces the base class's initialise result to S_OK or E_FAIL and answers clean-up itself; other
 * messages go to Entity.
 */
#include "code/brantle/flow/StartupLogoEntity.h"

#include "engine/kernel/tasks/TaskMessage.h"

int32_t StartupLogoEntity::Update(uint32_t)
{
    return kTaskEveryFrame;
}

ZefResult StartupLogoEntity::HandleMessage(TaskMessage* message)
{
    if (message != nullptr && message->GetId() == kMsgInitialise)
        return ZefFailed(Entity::HandleMessage(message)) ? E_FAIL : S_OK;
    // Clean-up ends here and is not passed to Entity::HandleMessage.
    if (message != nullptr && message->GetId() == kMsgCleanUp) {
        m_Held.Reset();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(StartupLogoEntity, Entity)
