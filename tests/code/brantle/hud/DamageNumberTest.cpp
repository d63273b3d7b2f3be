// The damage number: counting to the amount with its sign, the closing fade and its removal.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/DamageEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <climits>

namespace {

class DamageNumberFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        // At 0.5 per millisecond a 20 ms update counts 10 further. The final time is in seconds:
        // 2.0 makes the fade run from 5000 to 7000 in the closing test.
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.3DText.CountdownSpeed"), 0.5f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Damage.FinalTime"), 2.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("DamageGraphic.Amount"), int32_t(0), kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    DamageEntity* Make(bool configure, int32_t amount, TaskId* id)
    {
        // The local reference ends with this function, so the returned pointer is good only while
        // the task manager keeps the number. The values are set before AddTask; left unset, the
        // amount comes from "DamageGraphic.Amount".
        ZefPtr<DamageEntity> made(static_cast<DamageEntity*>(DamageEntity::sClass.CreateInstance()));
        if (configure) {
            made->SetDamage(amount);
            made->SetPosition({0.0f, 10.0f, 0.0f});
        }
        *id = m_Tasks->m_Manager->AddTask(made.Get());
        EXPECT_NE(*id, kNoTask);
        return made.Get();
    }
    // Looks the number up by its id, because the pointer from Make must not be used once the task
    // has been removed.
    bool Alive(TaskId id) { return m_Tasks->m_Manager->GetTask(id) != nullptr; }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
};

TEST_F(DamageNumberFixture, DamageCountsDownInYellowAndHealingUpInBlueStoppingOnTheAmount)
{
    struct Case
    {
        int32_t amount;
        const char* first;
        const char* last;
        uint8_t blue;
    };
    // The sign is turned round for display: an amount of 25 is damage and reads "-25", while -25
    // is healing and reads "+25". The steps are 10, 20 and then 25.
    for (const Case& c : {Case{25, "-10", "-25", 168}, Case{-25, "+10", "+25", 255}}) {
        TaskId id = kNoTask;
        DamageEntity* number = Make(true, c.amount, &id);
        EXPECT_EQ(number->GetShownText(), "0");
        EXPECT_EQ(number->GetColour().b, c.blue);
        // Rounds the current time up to a whole 20 ms step, so 1001 becomes 1020 and 1020 stays,
        // and each update after it is exactly one step long.
        uint32_t t = (m_Tasks->m_Manager->GetCurrentTime() + 19u) / 20u * 20u; // counting starts here
        (void)number->Update(t += 20);
        EXPECT_EQ(number->GetShownText(), c.first) << c.amount;
        (void)number->Update(t += 20);
        (void)number->Update(t += 20); // 10 more would pass the amount: it stops on it
        EXPECT_EQ(number->GetShownText(), c.last) << c.amount;
        EXPECT_FALSE(number->IsClosing());
    }
}

TEST_F(DamageNumberFixture, TheClosingFadesFromWhiteToTheColourAndRemovesTheNumberAfterItsLength)
{
    TaskId id = kNoTask;
    DamageEntity* number = Make(true, 0, &id); // nothing to count: closing at once
    (void)number->Update(5000);
    EXPECT_TRUE(number->IsClosing());
    EXPECT_EQ(number->GetTopColour().b, 255);
    (void)number->Update(6000); // halfway
    // Blue goes from white's 255 to the yellow's 168, so half of the 2000 ms gives 211. Red is 255
    // at both ends and does not move.
    EXPECT_EQ(number->GetTopColour().b, uint8_t((168 + 255) / 2));
    EXPECT_EQ(number->GetTopColour().r, 255);
    (void)number->Update(6999);
    EXPECT_TRUE(Alive(id));
    (void)number->Update(7000);
    EXPECT_FALSE(Alive(id));
}

TEST_F(DamageNumberFixture, AnUnconfiguredNumberTakesTheSendersValuesAndHostileAmountsStayPrintable)
{
    EXPECT_EQ(ZNSetDataInt("DamageGraphic.Amount", INT_MIN), S_OK);
    TaskId id = kNoTask;
    DamageEntity* number = Make(false, 0, &id);
    // INT_MIN has no positive counterpart in 32 bits, so turning its sign for display is the hard
    // case. The longest text it allows is "+2147483648", which is the 11 characters checked below.
    EXPECT_EQ(number->GetAmount(), INT_MIN);
    EXPECT_EQ(number->GetColour().r, 178); // healing's blue
    for (uint32_t t = 1000; t < 1200; t += 20)
        (void)number->Update(t);
    EXPECT_EQ(number->GetShownText().substr(0, 1), "+");
    EXPECT_LE(number->GetShownText().size(), 11u);
}

} // namespace
