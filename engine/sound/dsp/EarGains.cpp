/*
 * Looks up how much louder a close source is at each ear. The tables are computed once, on first
 * use; EarGains turns the angles into a direction index, uses it with the distance to pick a near
 * and a far gain, and gives the near one to the side the source is on. Unity is the answer
 * whenever the effect does not apply.
 */
#include "engine/sound/dsp/EarGains.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>

namespace {

constexpr int kEarRows = 61;
constexpr int kEarColumns = 31;
constexpr int kEarDistances = 80;
constexpr int kEarEntries = 5140;

// The tables are this program's own shape: the direction index peaks at 45 degrees on the
// horizon and is 0 ahead, behind, above and below; the near ear gains most close to the head.
struct EarTables
{
    uint8_t direction[kEarRows * kEarColumns];
    float gains[kEarEntries];

    EarTables()
    {
        for (int row = 0; row < kEarRows; ++row) {
            for (int col = 0; col < kEarColumns; ++col) {
                const double az = row * 3.0 * 3.14159265358979 / 180.0;
                const double el = (col * 6.0 - 90.0) * 3.14159265358979 / 180.0;
                // Row 15 (45 degrees) with column 15 (the horizon) gives 31; column 0 or 30 gives
                // 0.
                const double v = 31.0 * std::fabs(std::sin(2.0 * az)) * std::cos(el);
                direction[row * kEarColumns + col] = uint8_t(std::lround(v < 0.0 ? 0.0 : v));
            }
        }
        for (float& g : gains)
            g = 0.0f;
        for (int dir = 0; dir < 32; ++dir) {
            const double w = dir / 31.0;
            // The distance is not rebased to 0, so near entries run from 20 to 2579 and far ones
            // from 2580 to 5139; the first 20 stay zero.
            for (int d = 20; d < 100; ++d) {
                // Falls as the square of the distance left to the table's edge.
                const double t = (0.99 - d / 100.0) / 0.79;
                const double shape = t * t;
                // At distance 0.20 the near gain runs from 4.7 (index 0) to 8.0 (index 31), the
                // far one from 4.7 down to 3.01.
                const double nearStart = 4.7 + (8.0 - 4.7) * w, nearEnd = 1.28 + (1.39 - 1.28) * w;
                const double farStart = 4.7 + (3.01 - 4.7) * w, farEnd = 1.28 + (1.15 - 1.28) * w;
                gains[dir * kEarDistances + d] = float(nearEnd + (nearStart - nearEnd) * shape);
                gains[2560 + dir * kEarDistances + d] = float(farEnd + (farStart - farEnd) * shape);
            }
        }
    }
};

const EarTables& EarTablesGet()
{
    static const EarTables sTables;
    return sTables;
}

} // namespace

uint8_t EarDirectionIndex(int azimuthStep, int elevationStep)
{
    if (azimuthStep < 0 || azimuthStep >= kEarRows || elevationStep < 0 || elevationStep >= kEarColumns)
        return 0;
    return EarTablesGet().direction[azimuthStep * kEarColumns + elevationStep];
}

float EarGainEntry(int entry)
{
    return entry >= 0 && entry < kEarEntries ? EarTablesGet().gains[entry] : 0.0f;
}

void EarGains(float azimuth, float elevation, float distance, float exponent, float out[2])
{
    out[0] = 1.0f;
    out[1] = 1.0f;
    if (exponent == 0.0f || !std::isfinite(exponent))
        return;
    int32_t d = DspFastToInt(distance * 100.0f);
    // The unsigned comparison turns away negative distances as well as those past the table,
    // leaving both gains at 1.
    if (uint32_t(d) >= 100u)
        return;
    // Closer than 0.20 uses the first filled entry. Azimuth -45, elevation 0, distance 0.1 and
    // exponent 1 give 8.0 left and 3.01 right.
    if (d < 20)
        d = 20;
    const float az = DspClamp(azimuth, -180.0f, 180.0f);
    const float el = DspClamp(elevation, -90.0f, 90.0f);
    const int row = int(std::nearbyint(std::fabs(az) * 0.33333334f));
    const int col = int(std::nearbyint((el + 90.0f) * 0.16666667f));
    const int dir = EarDirectionIndex(row, col);
    const EarTables& t = EarTablesGet();
    const float nearGain = t.gains[dir * kEarDistances + d];
    const float farGain = t.gains[2560 + dir * kEarDistances + d];
    if (az < 0.0f) {
        out[0] = nearGain;
        out[1] = farGain;
    } else {
        out[0] = farGain;
        out[1] = nearGain;
    }
    out[0] = std::pow(out[0], exponent);
    out[1] = std::pow(out[1], exponent);
}
