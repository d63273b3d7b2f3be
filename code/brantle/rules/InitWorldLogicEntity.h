#pragma once
// The world of a match, built once as the game's services start: the landscape with its
// graphics, the sky and the water as child tasks; the landscape loads its materials and imports
// the level's land file ("Land.File": a bare level name under the data folder's Maps, with or
// without ".xan"; none makes a random land); the computer players lay their path nodes; and the
// first kill of the match is marked to come. Never updated after that; the world's entities
// live on as its children until the game's tasks go. The graphic entities are created by class
// when their library is built in, so a match also builds without a display.
#include "engine/kernel/tasks/LogicEntity.h"

#include <string>

class InitWorldLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(InitWorldLogicEntity, LogicEntity, "{4ef70e9e-59d2-4366-8e52-16518e9169e4}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The path the landscape was asked to import ("Maps/<level>.xan", empty for a random land).
    const std::string& GetMapPath() const { return m_MapPath; }

    // The path of a land file value: "Maps/<name>.xan" for a name, empty for none.
    static std::string MakeMapPath(const char* landFile);
    // Lights the land's debris from the time of day's light values (the landscape's debris
    // entity, when there is one); the flow calls it again once the Gribs are in.
    static void RefreshLandLight();

private:
    void BuildWorld();
    void AddChild(const ZefGuid& guid, const char* what);
    void SendTextToChildren(const char* message, const char* text);

    std::string m_MapPath;
};
