#pragma once
// What the game set-ups ask of the team control service: the tip shown when a game starts and
// loading a stored custom weapon into a team slot of the next game. The service installs itself
// here while it runs; without it (a quick start before any menu, "/NOFRONTEND") the set-ups keep
// the stored defaults of "GM.GameInitData". Main thread only.
#include <cstdint>

class GameInitData;

class ZNTeamControl
{
public:
    // Shows the tip of a game mode ("LocalGame") when one is due.
    virtual void CheckGameStart(const char* gameMode) = 0;
    // Loads the named custom weapon into the custom weapon field of the slot (1 to 4).
    virtual void LoadWeaponInto(const char* weaponName, GameInitData* init, uint32_t slot) = 0;

protected:
    ~ZNTeamControl() = default;
};

void ZNSetTeamControl(ZNTeamControl* control);
// Null while no team control service runs.
ZNTeamControl* ZNGetTeamControl();
