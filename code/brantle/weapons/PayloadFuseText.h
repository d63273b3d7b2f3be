#pragma once
// The fuse countdown drawn above a payload: whole seconds rounded up, shown only during the last
// five seconds, in the urgent colour for the last three.
#include <cstdint>

struct PayloadFuseText
{
    bool Visible = false;
    int32_t Seconds = 0;
    bool Urgent = false;
};

// The fuse text for the time left (expiry - now, milliseconds; negative when it has passed).
PayloadFuseText MakePayloadFuseText(int64_t remaining);
