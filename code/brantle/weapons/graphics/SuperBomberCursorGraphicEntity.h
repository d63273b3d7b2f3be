#pragma once
// SuperBomberCursorGraphicEntity: the aiming marker of the super bomber's run, the mesh
// "SuperBomber.Cursor.Mesh" looping "Aimer_Loop". It marks where the next bomb leaves the
// helicopter ("SuperBomber.PayloadYOffset" below it) and plays "Aimer_Fire" whenever a bomb has
// gone. While it lives the screen shows how many bombs are left: the bomb icon "HUD.SASBomb", an
// "X" and the count, in the font "FE.Font" (scene bin 34). The helicopter's picture makes it when the run asks for its
// cursor and removes it when the helicopter leaves. It reads the bomber's logic entity by task id and never writes
// logic state; without a display it has no model and only follows the run.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class SuperBomberCursorGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(SuperBomberCursorGraphicEntity, Entity, "{8b6f2d13-5a47-4e9c-a0d1-7c38e5f92b64}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the entity is added: the bomber's logic entity.
    void SetLogicTask(TaskId task) { m_LogicTask = task; }

    const XVector3& GetPosition() const { return m_Position; }
    // How often the fire clip was started (once a bomb).
    int32_t GetFires() const { return m_Fires; }
    XGraphicalInstanceCore* GetModel() const { return m_Mesh.Get(); }
    // The count the screen shows.
    const std::string& GetCounterText() const { return m_CounterText; }
    static constexpr uint8_t kCounterBin = 34;

private:
    void Follow();
    void PlayClip(const char* clip, bool looping);
    void SetUpCounter();
    void ShowCount();

    TaskId m_LogicTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Mesh;
    int32_t m_Clip = -1;
    uint32_t m_BombsLeft = 0;
    int32_t m_Fires = 0;
    bool m_bFiring = false;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    ZefPtr<XGraphicalInstanceCore> m_CounterIcon, m_CounterCross, m_CounterNumber;
    std::string m_CounterText;
};
