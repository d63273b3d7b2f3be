#include "engine/scene/data/textures/ZefTexturePlacementMatrix.h"

#include <cmath>

void ZefBuildTexturePlacementMatrix(float rotateUV, float offsetU, float offsetV, float repeatU, float repeatV,
                                    XMatrix4& out)
{
    // The rotation by -rotateUV, with the exact sine and cosine (presentation only).
    const float theta = -rotateUV;
    const float c = float(std::cos(double(theta)));
    const float s = float(std::sin(double(theta)));
    float* m = out.m;
    const float rotation[16] = {c, -s, 0.0f, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 16; ++i)
        m[i] = rotation[i];
    // Premultiplied translations: first to the centre, then by the offset.
    for (int column = 0; column < 4; ++column)
        m[12 + column] += -0.5f * m[column] - 0.5f * m[4 + column];
    for (int column = 0; column < 4; ++column)
        m[12 + column] += offsetU * m[column] + offsetV * m[4 + column];
    // Premultiplied scale (repeatU, repeatV, 0) on the first three columns.
    for (int column = 0; column < 3; ++column) {
        m[column] *= repeatU;
        m[4 + column] *= repeatV;
        m[8 + column] *= 0.0f;
    }
    // Postmultiplied translation back from the centre.
    for (int row = 0; row < 4; ++row) {
        m[4 * row + 0] += 0.5f * m[4 * row + 3];
        m[4 * row + 1] += 0.5f * m[4 * row + 3];
    }
}
