/*
 * Keeps one shared set of presentation hooks and makes a presentation through it, giving null
 * without a create function or a scene.
 */
#include "code/brantle/rules/GameOverPresentation.h"

namespace {

GameOverPresentationHooks& Hooks()
{
    // Built on first use, so static initialisers in other source files can install hooks in any
    // order.
    static GameOverPresentationHooks hooks;
    return hooks;
}

} // namespace

void SetGameOverPresentationHooks(const GameOverPresentationHooks& hooks)
{
    Hooks() = hooks;
}

const GameOverPresentationHooks& GetGameOverPresentationHooks()
{
    return Hooks();
}

GameOverPresentation* CreateGameOverPresentation(LogicEntity* scene)
{
    return Hooks().create != nullptr && scene != nullptr ? Hooks().create(scene) : nullptr;
}
