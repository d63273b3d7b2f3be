#pragma once
// What every HUD panel test stands on: a match's data values and a task kernel whose message
// service knows the game's messages, so panels can post, listen and read as in a match.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <memory>

class HudMatchFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Messages.Get()), kNoTask);
        ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
        AddMatch();
    }

    void TearDown() override
    {
        m_Messages.Reset();
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Messages;
};
