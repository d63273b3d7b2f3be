#pragma once
// The stored teams and custom weapons come from the save game, a file outside the program's
// control: before the menus read them they are put in order. Every team record gets exactly six
// Grib names, a skill 0 (a person) to kMaxTeamSkill (the computer levels 1 to 5; any other
// value becomes 0), a special weapon choice 0 to 3, a grave style 0 to 15, names without the
// characters that would re-target the menus' action strings, the in-game flag cleared (no game
// is set up yet) and valid special-weapon designs (the defaults replace a missing or broken
// one); empty entries and teams beyond the limit of 20 are dropped. Weapon stores keep only
// complete designs that pass the weapon factory's check. Each repair is one log line. Main
// thread only.
#include <cstddef>
#include <cstdint>

class StoredTeamData;
class TeamDataColective;
class WeaponFactoryCollective;

// The default special-weapon records of a team: the tank gun's four parts and a grenade cluster.
void MakeDefaultSecretWeapon(StoredTeamData* team);

// The highest skill: 0 is a person, 1 to 5 the computer levels.
constexpr int32_t kMaxTeamSkill = 5;

// Each answers the number of repairs made (0 for a record in order).
uint32_t CheckStoredTeam(StoredTeamData* team);

// A team that another player sent in a network game, before it takes a slot. Refused (false,
// logged) when its name cannot name a team: the shape test of the team names, or longer than
// kMaxPeerTextLength bytes. Otherwise put in order as a stored team is, every other text kept to
// kMaxPeerTextLength bytes (a Grib name or the player's is cut; a flag, speech bank, accessory
// or weapon name that long names nothing and takes the default), and the skill kept to a person
// or a computer level (0 to 5).
constexpr size_t kMaxPeerTextLength = 64;
bool CheckPeerTeam(StoredTeamData* team);
uint32_t CheckBarracksRecord(TeamDataColective* barracks);
uint32_t CheckWeaponStore(WeaponFactoryCollective* store, const char* storeName);

// Checks "DATA.TeamBarracks", "DATA.Weapons" and "DATA.LockedWeapons" where they exist.
void CheckStoredTeams();
