#pragma once
// Connects the set-ups to the real team code: the set-ups' view of the teams
// (ZNTeamControlSeam.h) and the team control service's question whether the game type allows
// allied teams (answered from the game set-up). The flow control installs both for its whole
// life, so a quick start that runs before any menu ("/NOFRONTEND") loads the real weapons and
// draws fresh Grib names instead of keeping another game's. Main thread only.

void ZNInstallTeamControlAdapter();
// Removes what ZNInstallTeamControlAdapter installed (nothing when another was installed since).
void ZNRemoveTeamControlAdapter();
