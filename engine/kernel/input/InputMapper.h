#pragma once
// InputMapper: the smallest graphic entity that listens to the input service. Once started it
// receives every input record in its handler; it drops joystick-button records and hands the
// rest to the base handler. Games derive their input translation from it.
#include "engine/kernel/tasks/Entity.h"

class InputMapper : public Entity
{
    ZEF_DECLARE_CLASS(InputMapper, Entity, "{d45f8d79-038a-414d-9f5d-de6467a28bf6}")
public:
    InputMapper() = default;
    ~InputMapper() override;

    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsListening() const { return m_Link.m_pChain != nullptr; }

protected:
    TaskListenerLink m_Link;
};
