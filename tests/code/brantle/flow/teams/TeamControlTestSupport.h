#pragma once
// The team control service's tests: the flow test's scratch world with the message vocabulary,
// the stored teams, the next game's set-up, the temporary team store and the edit values, and
// the service started on top.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"

#include <string>

class TeamControlTest : public FlowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class Record> Record* AddRecord(const char* name)
    {
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK) << name;
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Data->GetContainer(XString(name), &stored), S_OK);
        return static_cast<Record*>(stored);
    }
    // A stored team appended to the barracks (six Grib names "<name> 1" to "<name> 6").
    StoredTeamData* StoreTeam(const std::string& name, int32_t skill = 0);
    // The stored team of that name (null when none).
    StoredTeamData* TeamControlTestFind(const std::string& name) const;
    std::string Text(const char* name) const;
    int32_t Number(const char* name) const;
    void SetText(const char* name, const std::string& text);
    void SetNumber(const char* name, int32_t value);
    // Sends a registered message with a text payload.
    void SendText(const char* name, const char* text);

    TeamDataColective* m_Barracks = nullptr;
    GameInitData* m_Init = nullptr;
    StoredTeamData* m_TempStore = nullptr;
    TeamControlService* m_Service = nullptr;
    ZefPtr<TeamControlService> m_ServiceHolder;
};
