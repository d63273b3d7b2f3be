#include "code/brantle/hud/WindFigure.h"

#include <cmath>

WindFigure WindFigureFor(float speed, float maxSpeed)
{
    WindFigure w;
    float s = std::isfinite(speed) && std::isfinite(maxSpeed) && maxSpeed > 0.0f ? speed / maxSpeed : 0.0f;
    // The figure has two digits: a speed past its maximum shows as full, below 0 as none.
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    w.strength = s;
    const int32_t n = int32_t(10.0f * s + 0.5f);
    w.tens = n / 10;
    w.units = n % 10;
    return w;
}

float WindScreenSide(float direction, float rightX, float rightZ)
{
    const float across = std::cos(direction) * rightX + std::sin(direction) * rightZ;
    const float length = std::sqrt(rightX * rightX + rightZ * rightZ);
    if (!std::isfinite(across) || !std::isfinite(length) || length <= 0.0f)
        return 0.0f;
    return std::fmax(-1.0f, std::fmin(1.0f, across / length));
}

const char* WindArrowText(float strength, float side)
{
    static const char* const kRight[] = {"", ">", ">>", ">>>", ">>>>", ">>>>>"};
    static const char* const kLeft[] = {"", "<", "<<", "<<<", "<<<<", "<<<<<"};
    if (!std::isfinite(strength) || !std::isfinite(side))
        return "";
    const float s = std::fmax(0.0f, std::fmin(1.0f, strength * std::fabs(side)));
    const int32_t n = int32_t(5.0f * s + 0.5f); // 0 to 5
    return side < 0.0f ? kLeft[n] : kRight[n];
}
