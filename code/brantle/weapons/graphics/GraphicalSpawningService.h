#pragma once
// GraphicalSpawningService: makes the picture of a logic entity when the entity announces itself
// with "LogicEntity.Created" (its task id). The picture is made inside that broadcast and added as
// a child task of the logic entity, so the logic never makes its own picture and the logic task
// ids are the same with and without a display. A payload gets a PayloadGraphicEntity, or the
// graphic class of its own kind where one is registered (the flying, parachute and air-strike
// payloads); other kinds of logic entity are drawn by spawn rules that their graphics register
// (GraphicSpawnRule). Graphics only; main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstddef>

class BaseTask;

// A spawn rule: makes the picture of the logic task when it is of the rule's kind and answers
// true; false leaves the task to the next rule. Registered once, by a static object.
using GraphicSpawnFunction = bool (*)(BaseTask* logic, TaskId spawner);
class GraphicSpawnRule
{
public:
    explicit GraphicSpawnRule(GraphicSpawnFunction spawn);
    GraphicSpawnFunction GetFunction() const { return m_Spawn; }
    const GraphicSpawnRule* GetNext() const { return m_Next; }

private:
    GraphicSpawnFunction m_Spawn;
    const GraphicSpawnRule* m_Next;
};

class GraphicalSpawningService : public Service
{
    ZEF_DECLARE_CLASS(GraphicalSpawningService, Service, "{5f1d7c2e-8a43-4b6e-9d05-3c7e1a9b4f62}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The live service, or none.
    static GraphicalSpawningService* Get();

    // Makes the picture of the logic task, as on its announcement; false when no rule took it (no
    // such task, or not a logic entity of a drawn kind). A task that has its picture gets no second.
    bool Spawn(TaskId logic);

private:
    // "GSS.CreateDamageGraphic": a damage number as its sender's values say.
    void SpawnDamageGraphic();
    // A weapon's request for its target cursor (the HUD's), made under the weapon.
    struct CursorRequest
    {
        const char* message;
        const char* cursor;
        bool tellCursor;    // the request is handed on to the cursor made
        const char* lockOn; // a second part made under this service, or none
    };
    static constexpr size_t kCursorRequestCount = 8;
    static constexpr CursorRequest kCursorRequests[kCursorRequestCount] = {
        {"Weapon.CreateAimingCursor", "AimedWeaponGraphicEntity", false, nullptr},
        // The binoculars' cursor is the aiming cursor told never to show (set in SpawnCursor).
        {"Weapon.CreateBinocularsCursor", "AimedWeaponGraphicEntity", false, nullptr},
        {"Weapon.CreateBomberCursor", "BomberCursorGraphicEntity", false, nullptr},
        {"Weapon.CreateTargetingCursor", "TargetingCursorGraphicEntity", false, nullptr},
        {"Weapon.CreateNinjaCursor", "TargetingCursorGraphicEntity", true, nullptr},
        {"Weapon.CreateTeleportCursor", "TargetingCursorGraphicEntity", true, nullptr},
        {"Weapon.CreateHomingCursor", "HomingCursorGraphicEntity", false, "HomingLockOnGraphicEntity"},
        {"Weapon.CreateSniperCursor", "SniperCursorGraphicEntity", false, nullptr},
    };
    void SpawnCursor(size_t request, TaskId weapon, TaskMessage* message);

    MessageInterestHolder m_Created;
    MessageInterestHolder m_DamageGraphic;
    MessageInterestHolder m_CursorRequests[kCursorRequestCount];
};

// The payload rule: true when the task is a payload, whether or not its picture could be made.
bool SpawnPayloadGraphic(BaseTask* logic, TaskId spawner);
