#pragma once
// The sight and sound of the game-over scene: after a victory the level's music stops and the
// victory music ("muvictor") plays with the crowd's cheer ("cheer"), fireworks ("ZNPF_Firework1"
// to "ZNPF_Firework5") go off where the scene says, and the cheer fades out from the volume it had
// when the fade began. A child task of the scene, made through the scene's presentation hook.
// Without sound or a particle handler (a run without display, "/NOSOUND") it does nothing.
#include "code/brantle/rules/GameOverPresentation.h"
#include "engine/kernel/tasks/Entity.h"

#include <cstdint>
#include <string>

class GameOverGraphicEntity : public Entity, public GameOverPresentation
{
    ZEF_DECLARE_CLASS(GameOverGraphicEntity, Entity, "{5d0b7c3e-94a1-4f6e-b2c8-1e7a3f9d6b40}")
public:
    static constexpr uint32_t kFireworkEffects = 5;

    ~GameOverGraphicEntity() override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // GameOverPresentation.
    BaseTask* GetPresentationTask() override { return this; }
    void StartVictory() override;
    void ShowFirework(const XVector3& position, uint32_t effect) override;
    void FadeCheer(float remaining) override;

    // The name of effect n (0 to 4; any other number counts modulo five).
    static std::string FireworkName(uint32_t effect);
    uint32_t GetMusic() const { return m_Music; }
    uint32_t GetCheer() const { return m_Cheer; }

private:
    void ReleaseSounds();

    uint32_t m_Music = 0;
    uint32_t m_Cheer = 0;
    bool m_Fading = false;
    float m_CheerVolume = 0.0f;
};
