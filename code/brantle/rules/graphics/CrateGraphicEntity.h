#pragma once
// The picture of a crate: the model of the crate's type (a custom crate's own graphic), scaled by
// the crate's scale, and the parachute above it while the crate descends under one. A delayed
// crate stays hidden until its delay passes; then the model plays "Create" and the chute "Open"
// and "Fall"; when the crate loses its parachute the chute plays "Close" and goes; once the crate
// rests (no longer holds its activity) the model plays "Bounce". It follows the crate on each of
// the crate's "NowUpdateGraphic" ticks and reads the crate by its task id, never changing it; the
// graphics make it as a child task of a new crate. Without a graphical resource manager (a run
// without a display) it draws nothing.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class CrateLogicEntity;

class CrateGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CrateGraphicEntity, Entity, "{8d3b6f21-5c47-4e9a-b0d2-71e4a9c58f36}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by its creator before it is added.
    TaskId m_CrateTask = kNoTask;

    // The model name of a crate type (null for a custom crate, whose graphic is its own, and for
    // unknown types).
    static const char* ModelName(int32_t type);
    bool IsWaiting() const { return m_bWaiting; }
    bool HasChute() const { return bool(m_Chute); }

private:
    const CrateLogicEntity* FindCrate() const;
    void StartUp();
    void Follow();
    void Arrive();
    int32_t Play(XGraphicalInstanceCore* model, const char* clip, bool looping);

    ZefPtr<XGraphicalInstanceCore> m_Model;
    ZefPtr<XGraphicalInstanceCore> m_Chute;
    int32_t m_ChuteClip = -1;
    bool m_bWaiting = false;
    bool m_bChuteClosing = false;
    bool m_bBouncePlayed = false;
};
