/*
 * Turns the match timers' raw milliseconds into what the clock shows, keeping no state between
 * calls. HudTurnDigitsFor returns its blank, invisible default unless a turn time is left, allowed
 * and in the right display mode. HudRoundTextFor picks one time source from the round length and
 * formats it, splitting off the hundredths when asked.
 */
#include "code/brantle/hud/HudClockDisplay.h"

#include <cstdio>

namespace {

constexpr int32_t kHudClockBlankGlyph = 13;
constexpr int32_t kHudClockMaxSeconds = 99; // two digits

} // namespace

HudTurnDigits HudTurnDigitsFor(int32_t remainingMs, bool allowed, int32_t displayMode, const Color4ub& endColour)
{
    HudTurnDigits d;
    // A negative time counts as none left; more than the digits hold shows 99.
    const int64_t ms = remainingMs > 0 ? remainingMs : 0;
    // Rounds up, so 4001 ms still shows 5 and 4000 ms shows 4; 0 is reached only when nothing is
    // left.
    int64_t n = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
    const float f = float(ms % 1000) / 1000.0f;
    if (n == 0 || !allowed || displayMode != 2)
        return d;
    if (n > kHudClockMaxSeconds)
        n = kHudClockMaxSeconds;
    d.visible = true;
    d.seconds = int32_t(n);
    d.tens = d.seconds / 10;
    d.units = d.seconds % 10;
    // f falls from nearly 1 to 0 within a second: the digits start about 1.3 times as high in
    // endColour and settle to normal height and white.
    if (n <= 5) {
        d.pulse = 1.0f + 0.3f * f;
        auto mix = [f](uint8_t c) { return uint8_t(int32_t(255.0f * (1.0f - f) + float(c) * f)); };
        d.colour = {mix(endColour.r), mix(endColour.g), mix(endColour.b), mix(endColour.a)};
    }
    (void)kHudClockBlankGlyph;
    return d;
}

HudRoundText HudRoundTextFor(int32_t roundTimeMs, int32_t remainingMs, int32_t elapsedMs, bool tenths,
                             const char* infinity)
{
    HudRoundText out;
    if (roundTimeMs == -1) {
        out.text = infinity != nullptr ? infinity : "";
        return out;
    }
    int64_t ms = roundTimeMs > 0 ? remainingMs : elapsedMs;
    if (ms < 0)
        ms = 0;
    const int64_t seconds = ms / 1000;
    const int64_t minutes = seconds / 60; // a long round shows three figures of minutes
    char text[32];
    if (!tenths) {
        std::snprintf(text, sizeof(text), "%02d:%02d", int(minutes), int(seconds % 60));
    } else {
        if (minutes != 0)
            std::snprintf(text, sizeof(text), "%01d:%02d", int(minutes), int(seconds % 60));
        else
            std::snprintf(text, sizeof(text), "%01d", int(seconds));
        char second[8];
        // Cut, not rounded: 65430 ms gives "1:05" and "43".
        std::snprintf(second, sizeof(second), "%02d", int((ms % 1000) / 10));
        out.hundredths = second;
    }
    out.text = text;
    return out;
}
