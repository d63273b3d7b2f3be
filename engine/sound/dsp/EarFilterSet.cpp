#include "engine/sound/dsp/EarFilterSet.h"

#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/DspConvert.h"
#include "engine/sound/dsp/EarFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int kAzimuthStep = 5;
constexpr int kElevationStep = 10;
constexpr int kAzimuths = 180 / kAzimuthStep + 1;
constexpr int kElevations = 180 / kElevationStep + 1;
constexpr int kTaps = 57;
constexpr int kCentreTap = kTaps / 2;
// The far ear's largest lag behind the near one, in samples at 44100 Hz.
constexpr float kLongestLag = 28.0f;
constexpr double kPi = 3.14159265358979323846;

// facing: 1 when the source faces this ear, -1 when the head is between; ahead: 1 straight ahead,
// -1 straight behind (both already weighted by the elevation).
EarFilter MakeEar(float facing, float ahead)
{
    // A quarter of the level moves from the far ear to the near one; the low band passes the head.
    const double level = 0.5 * (1.0 + 0.5 * facing);
    // The head shadow closes the far ear down to 1.8 kHz, the ear's own shadow takes a source
    // behind down to 6 kHz, and the two together go lower still.
    const double shadow = facing < 0.0f ? -facing : 0.0;
    const double behind = ahead < 0.0f ? -ahead : 0.0;
    const double cutoff =
        std::max(1500.0, 20000.0 * std::pow(1800.0 / 20000.0, shadow) * std::pow(6000.0 / 20000.0, behind));
    double h[kTaps];
    double sum = 0.0;
    for (int j = 0; j < kTaps; ++j) {
        const int k = j - kCentreTap;
        const double wc = 2.0 * kPi * cutoff / 44100.0;
        const double sinc = k == 0 ? wc / kPi : std::sin(wc * k) / (kPi * k);
        const double window =
            0.42 + 0.5 * std::cos(kPi * k / (kCentreTap + 1)) + 0.08 * std::cos(2.0 * kPi * k / (kCentreTap + 1));
        h[j] = cutoff >= 19999.0 ? (k == 0 ? 1.0 : 0.0) : sinc * window;
        sum += h[j];
    }
    EarFilter ear{};
    // A tap sum of 16384 passes the low band at the level a full-weight gain panner gives.
    for (int j = 0; j < kTaps; ++j)
        ear.taps[j] = int16_t(std::lround(h[j] / sum * level * 16384.0));
    ear.delay = uint16_t(std::lround(kLongestLag * shadow));
    return ear;
}

struct EarFilterTable
{
    // Per (azimuth step 0..180, elevation step): the near ear's record, then the far ear's.
    std::vector<EarFilter> records;

    EarFilterTable() : records(size_t(kAzimuths) * kElevations * 2)
    {
        for (int a = 0; a < kAzimuths; ++a) {
            for (int e = 0; e < kElevations; ++e) {
                const double azimuth = a * kAzimuthStep * kPi / 180.0;
                const double elevation = (e * kElevationStep - 90) * kPi / 180.0;
                const float side = float(std::sin(azimuth) * std::cos(elevation));
                const float ahead = float(std::cos(azimuth) * std::cos(elevation));
                EarFilter* pair = &records[(size_t(a) * kElevations + size_t(e)) * 2];
                pair[0] = MakeEar(side, ahead);
                pair[1] = MakeEar(-side, ahead);
            }
        }
    }
};

const EarFilterTable& EarFilters()
{
    static const EarFilterTable table;
    return table;
}
} // namespace

bool EarFilterSetLookup(int, float azimuth, float elevation, const EarFilter** first, const EarFilter** second)
{
    const float a = DspClamp(DspFinite(azimuth, 0.0f), -180.0f, 180.0f);
    const float e = DspClamp(DspFinite(elevation, 0.0f), -90.0f, 90.0f);
    const int ai = int(std::lround(std::fabs(a) / kAzimuthStep));
    const int ei = int(std::lround((e + 90.0f) / kElevationStep));
    const EarFilter* pair = &EarFilters().records[(size_t(ai) * kElevations + size_t(ei)) * 2];
    // A source on the left faces the left ear.
    const EarFilter* near = pair;
    const EarFilter* far = pair + 1;
    if (first)
        *first = a < 0.0f ? near : far;
    if (second)
        *second = a < 0.0f ? far : near;
    return true;
}

void EarFilterSetInstall()
{
    (void)EarFilters();
    DspSetDirectionFilters(&EarFilterSetLookup);
}
