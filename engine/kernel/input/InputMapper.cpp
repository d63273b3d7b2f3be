/*
 * Joins the input service's listeners when the initialise message arrives and leaves them on
 * destruction.
 */
#include "engine/kernel/input/InputMapper.h"

#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"

InputMapper::~InputMapper()
{
    // The link is a member, so it must leave the service's chain before its memory goes.
    m_Link.Unlink();
}

ZefResult InputMapper::HandleMessage(TaskMessage* message)
{
    if (!message)
        return E_POINTER;
    switch (message->GetId()) {
    case kMsgInitialise: {
        // The base result is returned whether or not a service exists to join.
        const ZefResult r = Entity::HandleMessage(message);
        if (InputService* service = InputService::Get())
            (void)service->AddListener(static_cast<BaseTask*>(this), &m_Link, 0); // a task and its own link
        return r;
    }
    case kMsgInputJoystickButton:
        return S_OK;
    default:
        return Entity::HandleMessage(message);
    }
}

ZEF_IMPLEMENT_CLASS(InputMapper, Entity)
