/*
 * Turns the milliseconds left on a fuse into the countdown's visibility, number and urgency.
 */
#include "code/brantle/weapons/PayloadFuseText.h"

namespace {

constexpr int64_t kShownFrom = 5000;
constexpr int64_t kUrgentBelow = 3001;

} // namespace

PayloadFuseText MakePayloadFuseText(int64_t remaining)
{
    PayloadFuseText text;
    if (remaining < 1 || remaining > kShownFrom)
        return text;
    text.Visible = true;
    // Adding 999 rounds up: 4001 shows 5, 4000 shows 4.
    text.Seconds = static_cast<int32_t>((remaining + 999) / 1000);
    text.Urgent = remaining < kUrgentBelow;
    return text;
}
