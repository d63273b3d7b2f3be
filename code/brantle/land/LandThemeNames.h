#pragma once
// The land's themes and times of day as "Land.Theme" and "Land.TimeOfDay" name them: one list for
// every place that checks or steps through them.
#include <algorithm>
#include <iterator>
#include <string_view>

inline constexpr const char* kLandThemeNames[] = {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"};
inline constexpr const char* kLandTimesOfDay[] = {"DAY", "EVENING", "NIGHT"};

// True when the name is one of the list's, letter for letter.
template <size_t N> bool IsLandName(const char* const (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
