#pragma once
// A test set-up of the Gribs: two teams of three Gribs with built-in names, placed at the
// level's "spawn" decorations in order, every inventory at its default. Nothing in the normal
// game creates it; a developer set-up that wants test Gribs creates it by class. Never updated.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/object/ZefPtr.h"

class XDataResource;

class InitGribsLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(InitGribsLogicEntity, LogicEntity, "{21d47a18-ef45-4031-88d7-d23c317f34dc}")
public:
    // The built-in Grib count of each team.
    static constexpr int kTeamGribs[4] = {3, 3, 0, 0};

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    void SetUpGribs();
    void SetUpGrib(int32_t slot, int32_t team);

    ZefPtr<XDataResource> m_DetailPosition;
    ZefPtr<XDataResource> m_DetailOrientation;
};
