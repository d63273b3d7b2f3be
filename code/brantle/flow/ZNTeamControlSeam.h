#pragma once
// What the game set-ups ask of the team control: whether its service runs, the tip shown when a
// game starts, fresh random Grib names and loading a stored custom weapon into a team slot of the
// next game. The flow installs the real one for its whole life (TeamControlAdapter.h), so a quick
// start that runs before any menu ("/NOFRONTEND") still reads the real teams and weapons; without
// one (tools and tests that start no flow) the set-ups keep the defaults of "GM.GameInitData".
// Main thread only.
#include <cstdint>

class GameInitData;

class ZNTeamControl
{
public:
    // True while the team control service itself runs (the menus' team pages are up); the
    // operations below work without it.
    virtual bool IsServiceRunning() const = 0;
    // Shows the tip of a game mode ("LocalGame") when one is due; nothing while the service is
    // not running.
    virtual void CheckGameStart(const char* gameMode) = 0;
    // A new random name for the edited Grib of that number (1 to 6), different from the others.
    virtual void GenerateRandomGribName(uint32_t grib) = 0;
    // Loads the named custom weapon into the custom weapon field of the slot (1 to 4).
    virtual void LoadWeaponInto(const char* weaponName, GameInitData* init, uint32_t slot) = 0;

protected:
    ~ZNTeamControl() = default;
};

void ZNSetTeamControl(ZNTeamControl* control);
// Null while none is installed.
ZNTeamControl* ZNGetTeamControl();
