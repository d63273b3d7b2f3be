// The runtime's direction set of ear filters: mirrored between the ears, the far ear later, quieter
// and duller, a source behind duller than the same one ahead, and every record within what the
// filter positioner can play.
#include "engine/sound/dsp/EarFilterSet.h"
#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/EarFilter.h"
#include "engine/sound/dsp/FilterPositioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr double kEarPi = 3.14159265358979323846;

// The record's gain at a frequency (taps in Q14: 16384 passes unchanged).
double EarResponse(const EarFilter& ear, double hertz)
{
    std::complex<double> sum = 0.0;
    for (int j = 0; j < 57; ++j)
        sum += double(ear.taps[j]) * std::polar(1.0, -2.0 * kEarPi * hertz * j / 44100.0);
    return std::abs(sum) / 16384.0;
}

// The mean gain from 4 kHz to 16 kHz.
double HighBand(const EarFilter& ear)
{
    double sum = 0.0;
    for (int k = 0; k <= 24; ++k)
        sum += EarResponse(ear, 4000.0 + 500.0 * k);
    return sum / 25.0;
}

struct EarPair
{
    const EarFilter* Left = nullptr;
    const EarFilter* Right = nullptr;
};

EarPair Ears(float azimuth, float elevation = 0.0f)
{
    EarPair p;
    EXPECT_TRUE(EarFilterSetLookup(8, azimuth, elevation, &p.Left, &p.Right));
    return p;
}

TEST(EarFilterSetTest, TheNearEarHearsFirstFullestAndBrightest)
{
    for (float azimuth : {30.0f, 60.0f, 90.0f, 120.0f, 150.0f}) {
        const EarPair right = Ears(azimuth); // the right ear is near
        const EarPair left = Ears(-azimuth); // the mirror image
        EXPECT_EQ(std::memcmp(right.Right, left.Left, sizeof(EarFilter)), 0) << azimuth;
        EXPECT_EQ(std::memcmp(right.Left, left.Right, sizeof(EarFilter)), 0) << azimuth;
        const EarFilter& nearEar = *right.Right;
        const EarFilter& farEar = *right.Left;
        EXPECT_EQ(nearEar.delay, 0) << azimuth;
        EXPECT_GT(farEar.delay, 0) << azimuth;
        EXPECT_GT(EarResponse(nearEar, 100.0), EarResponse(farEar, 100.0)) << azimuth;
        // The head shadows the far ear's high band far more than its low one.
        EXPECT_LT(EarResponse(farEar, 8000.0) / EarResponse(farEar, 100.0),
                  0.5 * EarResponse(nearEar, 8000.0) / EarResponse(nearEar, 100.0))
            << azimuth;
    }
    // Straight to the side the far ear lags by some 0.6 ms.
    EXPECT_EQ(Ears(90.0f).Left->delay, 28);
}

TEST(EarFilterSetTest, BehindIsDullerThanAheadAndAheadIsUncoloured)
{
    const EarPair ahead = Ears(0.0f);
    EXPECT_EQ(std::memcmp(ahead.Left, ahead.Right, sizeof(EarFilter)), 0);
    EXPECT_NEAR(EarResponse(*ahead.Left, 100.0), 0.5, 0.01);
    EXPECT_NEAR(EarResponse(*ahead.Left, 10000.0), 0.5, 0.01);
    for (float azimuth : {-30.0f, 0.0f, 30.0f}) {
        const EarPair front = Ears(azimuth);
        const EarPair back = Ears(azimuth < 0 ? -180.0f - azimuth : 180.0f - azimuth);
        for (int ear = 0; ear < 2; ++ear) {
            const EarFilter& f = ear ? *front.Right : *front.Left;
            const EarFilter& b = ear ? *back.Right : *back.Left;
            // Same low band and delay, a quieter high band.
            EXPECT_EQ(f.delay, b.delay) << azimuth;
            EXPECT_NEAR(EarResponse(b, 100.0), EarResponse(f, 100.0), 0.01) << azimuth;
            EXPECT_LT(HighBand(b), 0.5 * HighBand(f)) << azimuth;
        }
    }
}

TEST(EarFilterSetTest, EveryDirectionFitsThePositionerAndBrokenAnglesAreAhead)
{
    for (float azimuth = -180.0f; azimuth <= 180.0f; azimuth += 2.5f) {
        for (float elevation = -90.0f; elevation <= 90.0f; elevation += 5.0f) {
            const EarPair p = Ears(azimuth, elevation);
            for (const EarFilter* ear : {p.Left, p.Right}) {
                ASSERT_NE(ear, nullptr);
                EXPECT_LE(ear->delay, FilterPositioner::kMaxDelay);
                // No sum of taps can leave the 16-bit word the scaled front/rear output keeps.
                long total = 0;
                for (int16_t tap : ear->taps)
                    total += std::labs(tap);
                EXPECT_LE(total, 32767) << azimuth << " " << elevation;
            }
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const EarPair ahead = Ears(0.0f);
    const EarPair broken = Ears(nan, nan);
    EXPECT_EQ(broken.Left, ahead.Left);
    EXPECT_EQ(Ears(1e9f).Left, Ears(180.0f).Left); // held to the range
    // Installed, it is the positioners' direction set.
    EarFilterSetInstall();
    const EarFilter* first = nullptr;
    const EarFilter* second = nullptr;
    EXPECT_TRUE(DspFindDirectionFilters(4, -90.0f, 0.0f, &first, &second));
    EXPECT_EQ(first, Ears(-90.0f).Left);
    DspSetDirectionFilters(nullptr);
}
} // namespace
