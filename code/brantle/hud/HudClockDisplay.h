#pragma once
// What the HUD clock shows for the match timers' values: the turn seconds in two digits (rounded
// up, pulsing and flashing over the last five) and the round time as text. Pure: the clock entity
// and its tests both use it.
#include "engine/kernel/dataresources/DataResourceKind.h"

#include <cstdint>
#include <string>

struct HudTurnDigits
{
    bool visible = false;
    int32_t seconds = 0; // shown seconds, 0 to 99
    int32_t tens = 13;   // glyph frames; 13 is blank
    int32_t units = 13;
    float pulse = 1.0f; // height factor
    Color4ub colour{255, 255, 255, 255};
};

// remainingMs: "TurnTimeRemaining"; the digits show only in display mode 2 while allowed.
HudTurnDigits HudTurnDigitsFor(int32_t remainingMs, bool allowed, int32_t displayMode, const Color4ub& endColour);

// The round clock's text: "FXTXT.Infinity"'s text for a round time of -1, else minutes and
// seconds of the time left (or elapsed when the round has no length); hundredths on a second line.
struct HudRoundText
{
    std::string text;
    std::string hundredths;
};
HudRoundText HudRoundTextFor(int32_t roundTimeMs, int32_t remainingMs, int32_t elapsedMs, bool tenths,
                             const char* infinity);
