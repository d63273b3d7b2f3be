#pragma once
// The rules of the names a player gives: team names and custom weapon names become parts of the
// menus' action strings ("FE.LoadTeam$" + name, "ZNMsg.CustomWeapon^Load^" + name), so the
// characters that separate those strings ("^", "$", "#") and "%" (a printf form) are refused
// with every control character. Pure text work.
#include <string>

namespace TeamNameRules {

// True when the name holds "^", "$", "#", "%" or a control character (below 0x20, or 0x7F).
bool HasReservedCharacter(const std::string& name);

// The shape test of a team name: refused when empty, beginning with a blank, made only of the
// digits, blank, "%", "+", "-" and ".", or holding a reserved character. The tests against the
// stored teams and the data values come after it.
bool IsRefusedTeamNameShape(const std::string& name);

// The shape test of a weapon name: at least 3 characters, no leading blank or "*", no reserved
// character.
bool IsRefusedWeaponNameShape(const std::string& name);

// A Grib name as it is stored: an empty name or one of digits only is kept inside brackets, so
// no stored Grib name reads as a number.
std::string StoredGribName(const std::string& name);

} // namespace TeamNameRules
