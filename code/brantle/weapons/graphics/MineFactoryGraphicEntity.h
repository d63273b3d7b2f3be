#pragma once
// MineFactoryGraphicEntity: the mine factory's picture, made by the graphical spawning service
// when the factory announces itself: the "MineFactory" model with its light at the factory's
// place, playing its start, fire and fire-end clips as the factory broadcasts them, with the shot
// effect at the spout. Presentation only: it reads the factory and never writes it.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class MineFactoryGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(MineFactoryGraphicEntity, Entity, "{E1C4B7A2-9F36-4D08-B5E3-7A2C6D91F048}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the spawning rule before the task is added.
    TaskId m_LogicTask = kNoTask;

    const XVector3& GetPosition() const { return m_Position; }
    // The last clip asked for ("" before any).
    const std::string& GetLastClip() const { return m_LastClip; }

private:
    void Initialise();
    void CleanUp();
    void Play(const char* clip);

    ZefPtr<XGraphicalInstanceCore> m_Model;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    MessageInterestHolder m_StartInterest;
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_FireEndInterest;
    uint32_t m_Light = 0;
    std::string m_LastClip;
};
