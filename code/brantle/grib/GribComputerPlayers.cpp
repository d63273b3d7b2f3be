/*
 * Hands out the installed player hooks, or a shared default object so that the getter never
 * returns null.
 */
#include "code/brantle/grib/GribComputerPlayers.h"

namespace {

class NoComputerPlayers final : public GribComputerPlayers
{
};

NoComputerPlayers gNoPlayers;
GribComputerPlayers* gPlayers = nullptr;
GribLookAtPoint gLookAt;

} // namespace

GribComputerPlayers* GetGribComputerPlayers()
{
    return gPlayers != nullptr ? gPlayers : &gNoPlayers;
}

void SetGribComputerPlayers(GribComputerPlayers* players)
{
    // Null brings the default back; the pointer is not owned.
    gPlayers = players;
}

GribLookAtPoint& GetComputerPlayerLookAt()
{
    return gLookAt;
}
