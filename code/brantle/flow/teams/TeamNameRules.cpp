/*
 * Character tests for the names a player types, and the bracketing of Grib names; both shape tests
 * check length or first character before they share the reserved-character scan.
 */
#include "code/brantle/flow/teams/TeamNameRules.h"

namespace TeamNameRules {

bool HasReservedCharacter(const std::string& name)
{
    for (char c : name) {
        // Without the cast, a signed char of 0x80 or above would be negative and count as below
        // 0x20.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '^' || c == '$' || c == '#' || c == '%')
            return true;
    }
    return false;
}

bool IsRefusedTeamNameShape(const std::string& name)
{
    if (name.empty() || name[0] == ' ')
        return true;
    if (name.find_first_not_of("0123456789 %+-.") == std::string::npos)
        return true;
    return HasReservedCharacter(name);
}

bool IsRefusedWeaponNameShape(const std::string& name)
{
    if (name.size() < 3 || name[0] == ' ' || name[0] == '*')
        return true;
    return HasReservedCharacter(name);
}

std::string StoredGribName(const std::string& name)
{
    // "42" is kept as "(42)" and an empty name as "()".
    if (name.empty() || name.find_first_not_of("0123456789") == std::string::npos)
        return "(" + name + ")";
    return name;
}

} // namespace TeamNameRules
