/*
 * Looks for an axis along which the two boxes lie apart: first the three axes of a, then the three
 * of b, then the nine cross products of one from each. The first gap found ends the test.
 */
#include "code/brantle/land/OrientedBox.h"

#include <cmath>

bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b)
{
    float r[3][3];
    float absR[3][3];
    bool parallel = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = XVector3::Dot(a.Axis[i], b.Axis[j]);
            absR[i][j] = std::fabs(r[i][j]);
            if (absR[i][j] > 0.999999f)
                parallel = true;
        }
    const XVector3 t = b.Centre - a.Centre;
    float ta[3];
    for (int i = 0; i < 3; ++i) {
        ta[i] = XVector3::Dot(t, a.Axis[i]);
        const float rb = b.Half[0] * absR[i][0] + b.Half[1] * absR[i][1] + b.Half[2] * absR[i][2];
        if (std::fabs(ta[i]) > a.Half[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a.Half[0] * absR[0][j] + a.Half[1] * absR[1][j] + a.Half[2] * absR[2][j];
        if (std::fabs(XVector3::Dot(t, b.Axis[j])) > b.Half[j] + ra)
            return false;
    }
    // With one pair of axes parallel the six face axes already decide the matter, and the cross
    // product of that pair is nearly zero, so rounding would decide its test.
    if (parallel)
        return true;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Distance against reach along a.Axis[i] x b.Axis[j]. That axis is not of unit length,
            // but both sides scale with it, so the comparison holds.
            const float lhs = std::fabs(ta[i2] * r[i1][j] - ta[i1] * r[i2][j]);
            const float rhs = a.Half[i1] * absR[i2][j] + a.Half[i2] * absR[i1][j] + b.Half[j1] * absR[i][j2] +
                              b.Half[j2] * absR[i][j1];
            if (lhs > rhs)
                return false;
        }
    }
    return true;
}
