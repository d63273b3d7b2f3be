/*
 * Maps raw device numbers and text bytes to the values the input records carry, with no state and
 * no SDL calls. Hat readings pass through two steps: direction bits become hundredths of a degree,
 * and those become radians. Input with no meaning gives a marker (-1 or kPlatPovCentred), which a
 * caller must test before using the result as an index or angle.
 */
#include "engine/platform/input/PlatInputConvert.h"

#include "engine/platform/input/PlatInputEvent.h"

#include <cmath>

float PlatNormaliseAxis(int32_t data, int32_t min, int32_t max)
{
    if (max == min)
        return 0.0f;
    // 64-bit differences: a full 32-bit range would overflow int32.
    const float span = float(int64_t(max) - int64_t(min));
    // With the range -32768 to 32767, data 0 gives 65536 / 65535 - 1, about 0.000015, so a centred
    // stick is not exactly 0.
    return float(int64_t(data) - int64_t(min)) * 2.0f / span - 1.0f;
}

float PlatApplyAxisDeadZone(float v)
{
    constexpr float kDeadZone = 0.125f;
    const float magnitude = std::fabs(v);
    if (!(magnitude >= kDeadZone)) // also turns NaN into 0
        return 0.0f;
    // 0.5625 gives 0.4375 / 0.875 = 0.5.
    const float scaled = (magnitude - kDeadZone) / (1.0f - kDeadZone);
    return v < 0.0f ? -scaled : scaled;
}

uint32_t PlatPovFromHatBits(uint8_t bits)
{
    switch (bits & 0x0F) {
    case 0x1:
        return 0; // up
    case 0x3:
        return 4500; // up right
    case 0x2:
        return 9000; // right
    case 0x6:
        return 13500; // down right
    case 0x4:
        return 18000; // down
    case 0xC:
        return 22500; // down left
    case 0x8:
        return 27000; // left
    case 0x9:
        return 31500; // up left
    default:
        return kPlatPovCentred;
    }
}

float PlatPovToRadians(uint32_t data)
{
    // Tested before the conversion, so 0xFFFF and 0xFFFFFFFF both count as centred.
    if ((data & 0xFFFFu) == 0xFFFFu)
        return -1.0f;
    return float(data) * 0.00017453294f;
}

int32_t PlatMouseButtonFromSdl(uint8_t sdlButton)
{
    // Middle and right change places: SDL's 2 becomes 2 and its 3 becomes 1, while 4 to 8 become 3
    // to 7.
    switch (sdlButton) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        if (sdlButton >= 4 && sdlButton <= 8)
            return int32_t(sdlButton) - 1;
        return -1;
    }
}

int32_t PlatPointerButtonFromSdl(uint8_t sdlButton)
{
    if (sdlButton >= 1 && sdlButton <= 8)
        return int32_t(sdlButton) - 1;
    return -1;
}

size_t PlatDecodeUtf8(const char* text, size_t size, uint32_t* codePoints, size_t capacity)
{
    if (text == nullptr || codePoints == nullptr)
        return 0;
    size_t count = 0;
    size_t i = 0;
    while (i < size && count < capacity) {
        const uint8_t lead = uint8_t(text[i]);
        if (lead == 0)
            break;
        int length = 0;
        uint32_t value = 0;
        // The smallest value this length may carry; C0 80 decodes to 0, below 0x80, and is refused
        // as overlong.
        uint32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
            least = 0x10000;
        } else {
            ++i; // a stray continuation byte or an invalid lead
            continue;
        }
        // A sequence cut off by size is invalid from the start, so the loop never reads past the
        // text.
        bool valid = i + size_t(length) <= size;
        for (int k = 1; valid && k < length; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // Only the lead is skipped, so E2 41 still yields the 41.
        if (!valid || value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            ++i;
            continue;
        }
        codePoints[count++] = value;
        i += size_t(length);
    }
    return count;
}
