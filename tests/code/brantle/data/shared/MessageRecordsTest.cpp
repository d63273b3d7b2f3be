// The records Gribs, weapons and cameras send: a damage impulse doubles under double damage unless
// kept as it is, and every "Grib.Say" record speaks with the pair the last one was built with.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/GribSayMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"

#include <memory>
#include <string>

namespace {

class MessageRecordsTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Messages.Get()), kNoTask);
        ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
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

TEST_F(MessageRecordsTest, ADamageImpulseDoublesOnlyUnderDoubleDamageAndUnlessKeptAsItIs)
{
    const struct
    {
        int32_t doubleDamage; // -1: the value is missing
        bool keep;
        int32_t damage;
        float magnitude;
    } cases[] = {
        {1, false, 50, 1.0f}, {0, false, 25, 0.5f}, {2, false, 25, 0.5f}, {1, true, 25, 0.5f}, {-1, false, 25, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_Manager->Reset(), S_OK);
        if (c.doubleDamage >= 0) {
            EXPECT_EQ(m_Manager->AddResource(XString("DoubleDamage"), c.doubleDamage, kMatchSection, 0), S_OK);
        }
        const DamageImpulseMessage blow(7, 25, {1.0f, 0.0f, 0.0f}, 0.5f, {3.0f, 4.0f, 5.0f}, 1, c.keep, 1, 5);
        EXPECT_EQ(blow.m_Damage, c.damage) << c.doubleDamage << c.keep;
        EXPECT_FLOAT_EQ(blow.m_Magnitude, c.magnitude) << c.doubleDamage << c.keep;
        // The flag bytes and the kind are kept exactly as passed.
        EXPECT_EQ(blow.m_Flag, 1);
        EXPECT_EQ(blow.m_Flag2, 1);
        EXPECT_EQ(blow.m_Kind, 5);
    }
    // A huge blow doubled stays huge instead of turning into a heal.
    EXPECT_EQ(m_Manager->AddResource(XString("DoubleDamage"), int32_t(1), kMatchSection, 0), S_OK);
    const DamageImpulseMessage huge(7, INT32_MAX - 5, {}, 1.0f, {}, 0, false, 0, 0);
    EXPECT_EQ(huge.m_Damage, INT32_MAX);
}

TEST_F(MessageRecordsTest, EveryGribSayRecordSpeaksWithTheLastPairBuilt)
{
    const GribSayMessage first("Punch", -1);
    EXPECT_EQ(first.GetId(), uint16_t(ZNFindMessageId("Grib.Say")));
    EXPECT_EQ(std::string(GribSayMessage::GetSpeechName()), "Punch");
    EXPECT_EQ(GribSayMessage::GetGribSlot(), -1);
    const GribSayMessage second("Ouch", 3);
    EXPECT_EQ(std::string(first.GetSpeechName()), "Ouch");
    EXPECT_EQ(first.GetGribSlot(), 3);
    const GribSayMessage none(nullptr, 2);
    EXPECT_EQ(std::string(GribSayMessage::GetSpeechName()), "");
    EXPECT_TRUE(ZNBroadcastGribSay("Punch", -1));
    m_Messages.Reset();
    m_Tasks.reset(); // no registry: nothing is sent
    EXPECT_FALSE(ZNBroadcastGribSay("Punch", -1));
}

} // namespace
