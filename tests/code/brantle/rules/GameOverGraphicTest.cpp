// The game-over scene's sight and sound: the victory music and the cheer, fireworks by effect name,
// the cheer's fade from the volume it had, and nothing at all without sound or particles.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "code/brantle/rules/graphics/GameOverGraphicEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls are written down as text in one list, so a single comparison checks which calls were made,
// with what values and in what order. Volumes are kept apart as floats, so fading does not fill
// that list.
class RecordingSounds : public ZNGameSounds
{
public:
    void StopMusic() override { m_Calls.push_back("stop music"); }
    uint32_t PlaySound(const char* name) override
    {
        m_Calls.push_back(std::string("play ") + name);
        // Numbers start at 1, and a missing sound returns 0 without using one up.
        return std::string(name) == m_Missing ? 0 : ++m_Next;
    }
    void SetEnvelope(uint32_t sound, uint32_t index, float value) override
    {
        // The value is cut to a whole number, so -1 and 1 can be told apart but a fraction would
        // be lost.
        m_Calls.push_back("envelope " + std::to_string(sound) + " " + std::to_string(index) + " " +
                          std::to_string(int(value)));
    }
    // A fixed volume gives the fade a known starting point.
    float GetVolume(uint32_t) override { return 0.8f; }
    void SetVolume(uint32_t, float volume) override { m_Volumes.push_back(volume); }
    void ReleaseSound(uint32_t sound) override { m_Calls.push_back("release " + std::to_string(sound)); }
    std::vector<std::string> m_Calls;
    std::vector<float> m_Volumes;
    std::string m_Missing;
    uint32_t m_Next = 0;
};

class RecordingEffects : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId) override
    {
        m_Effects.push_back(effect);
        m_LastPosition = position;
        // The size is taken after the effect is added, so the first id is 1.
        return uint32_t(m_Effects.size());
    }
    std::vector<std::string> m_Effects;
    XVector3 m_LastPosition{};
};

class GameOverGraphicTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        ZNSetGameSounds(&m_Sounds);
        ZNSetParticleEffects(&m_Effects);
    }
    void TearDown() override
    {
        // The recorders are members of this fixture, so the global pointers to them must be
        // cleared before it is destroyed.
        ZNSetGameSounds(nullptr);
        ZNSetParticleEffects(nullptr);
        RulesFixture::TearDown();
    }
    // A scene of that outcome with its presentation, made as the program makes it.
    GameOverGraphicEntity* StartScene(int32_t outcome)
    {
        m_Scene = static_cast<GameOverLogicEntity*>(GameOverLogicEntity::sClass.CreateInstance());
        // The outcome has to be set before the task is added, because the presentation exists and
        // has started its sounds by the time AddTask returns.
        m_Scene->SetOutcome(outcome);
        EXPECT_NE(m_Kernel.m_Manager->AddTask(m_Scene.Get()), kNoTask);
        TaskManager* tasks = m_Kernel.m_Manager.Get();
        // The presentation is a child task of the scene. The first child of that class is
        // returned, or null if there is none.
        for (TaskId id = tasks->GetFirstChildTask(m_Scene->GetTaskId()); id != kNoTask;
             id = tasks->GetNextSiblingTask(id))
            if (BaseTask* task = tasks->GetTask(id);
                task != nullptr && task->GetClass()->IsDerivedFrom(&GameOverGraphicEntity::sClass))
                return static_cast<GameOverGraphicEntity*>(task);
        return nullptr;
    }

    RecordingSounds m_Sounds;
    RecordingEffects m_Effects;
    ZefPtr<GameOverLogicEntity> m_Scene;
};

TEST_F(GameOverGraphicTest, AVictoryPlaysTheMusicAndTheCheerWithItsEnvelope)
{
    GameOverGraphicEntity* graphic = StartScene(GameOverLogicEntity::kOutcomeVictory);
    ASSERT_NE(graphic, nullptr);
    // The music is played first and gets number 1, the cheer gets 2, so both envelope points
    // belong to the cheer.
    EXPECT_EQ(m_Sounds.m_Calls, (std::vector<std::string>{"stop music", "play muvictor", "play cheer",
                                                          "envelope 2 0 -1", "envelope 2 1 1"}));
    m_Sounds.m_Calls.clear();
    m_Kernel.m_Manager->RemoveTask(m_Scene->GetTaskId());
    // The sounds are looked at after a further pass, since removing the scene and its child is
    // finished there.
    Pass(m_Time + 20);
    EXPECT_EQ(m_Sounds.m_Calls, (std::vector<std::string>{"release 1", "release 2"}));
}

TEST_F(GameOverGraphicTest, TheCheerFadesFromItsVolumeAndAMissingSoundIsLeftOut)
{
    GameOverGraphicEntity graphic;
    m_Sounds.m_Missing = "muvictor";
    graphic.StartVictory();
    EXPECT_EQ(graphic.GetMusic(), 0u);
    EXPECT_NE(graphic.GetCheer(), 0u);
    // The volume is the starting 0.8 times the part remaining: 0.8, then 0.4. The last value would
    // give -0.2 and is held at 0.
    for (float remaining : {1.0f, 0.5f, -0.25f})
        graphic.FadeCheer(remaining);
    EXPECT_EQ(m_Sounds.m_Volumes, (std::vector<float>{0.8f, 0.4f, 0.0f}));

    // Without sound nothing plays and nothing fails.
    ZNSetGameSounds(nullptr);
    GameOverGraphicEntity silent;
    silent.StartVictory();
    silent.FadeCheer(0.5f);
    EXPECT_EQ(silent.GetCheer(), 0u);
}

TEST_F(GameOverGraphicTest, FireworksAreTheFiveNamedEffectsWhereTheSceneSays)
{
    // Effects count from 0, so index 3 is the fourth name, and index 5 wraps round to the first.
    const char* names[] = {"ZNPF_Firework1", "ZNPF_Firework2", "ZNPF_Firework3",
                           "ZNPF_Firework4", "ZNPF_Firework5", "ZNPF_Firework1"};
    for (uint32_t effect = 0; effect < 6; ++effect)
        EXPECT_EQ(GameOverGraphicEntity::FireworkName(effect), names[effect]);
    GameOverGraphicEntity graphic;
    graphic.ShowFirework({1.0f, 2.0f, 3.0f}, 3);
    ASSERT_EQ(m_Effects.m_Effects, (std::vector<std::string>{"ZNPF_Firework4"}));
    EXPECT_EQ(m_Effects.m_LastPosition.y, 2.0f);
    ZNSetParticleEffects(nullptr);
    graphic.ShowFirework({1.0f, 2.0f, 3.0f}, 3); // no particle handler: nothing shown
    EXPECT_EQ(m_Effects.m_Effects.size(), 1u);
}

TEST_F(GameOverGraphicTest, AVictorysFireworksReachTheParticlesAndADrawPlaysNoSound)
{
    AddInt("MostRecentlyActiveGrib", -1);
    StartScene(GameOverLogicEntity::kOutcomeVictory);
    RunUntil(m_Time + 26000);
    // Each firework the scene counted must have arrived as one effect. The next check rules out
    // that both numbers are zero.
    EXPECT_EQ(m_Effects.m_Effects.size(), m_Scene->GetFireworkCount());
    EXPECT_GT(m_Effects.m_Effects.size(), 0u);
    EXPECT_FALSE(m_Sounds.m_Volumes.empty()); // the cheer faded

    // Assigning a fresh recorder empties it in place, so the pointer handed over in SetUp stays
    // valid.
    m_Sounds = RecordingSounds();
    m_Effects.m_Effects.clear();
    StartScene(GameOverLogicEntity::kOutcomeNeutral);
    RunUntil(m_Time + 26000);
    // Not even the call that stops the music may be made for this outcome.
    EXPECT_TRUE(m_Sounds.m_Calls.empty());
    EXPECT_TRUE(m_Effects.m_Effects.empty());
}

} // namespace
