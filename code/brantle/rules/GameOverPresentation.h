#pragma once
// What the game-over scene asks of its presentation: the victory music and cheer, the fireworks
// and the cheer's fade. The drawing side implements it and installs the hook that makes one at
// start-up; with none installed the scene runs the same, unseen and unheard. Nothing here hands
// presentation state back to the scene.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class BaseTask;
class LogicEntity;

class GameOverPresentation
{
public:
    // The presentation's own task, a child of the scene's.
    virtual BaseTask* GetPresentationTask() = 0;
    // After a victory: the level's music stops, the victory music and the cheer play.
    virtual void StartVictory() = 0;
    // A firework of one of the five effects (0 to 4) goes off at the position.
    virtual void ShowFirework(const XVector3& position, uint32_t effect) = 0;
    // The cheer's share of its volume at the start of the fade, from 1 down to 0.
    virtual void FadeCheer(float remaining) = 0;

protected:
    ~GameOverPresentation() = default;
};

struct GameOverPresentationHooks
{
    // Makes the presentation as a child task of the scene; nullptr when it cannot.
    GameOverPresentation* (*create)(LogicEntity* scene) = nullptr;
};

// Installed once by the drawing side at static registration; empty hooks take it away.
void SetGameOverPresentationHooks(const GameOverPresentationHooks& hooks);
const GameOverPresentationHooks& GetGameOverPresentationHooks();
// The presentation the installed hook makes; nullptr without one.
GameOverPresentation* CreateGameOverPresentation(LogicEntity* scene);
