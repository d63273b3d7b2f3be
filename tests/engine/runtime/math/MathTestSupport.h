/*
 * Gives the maths tests a slower, double-precision product and inverse to hold the float results
 * against, plus repeatable random inputs. Matrices are stored row by row, element (i, j) at 4 * i
 * + j, with the translation in elements 12 to 14.
 */
#pragma once
// Double-precision references and deterministic inputs for the maths tests.
#include "engine/runtime/math/XMatrix4.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

using Dmat4 = std::array<double, 16>;

inline Dmat4 ToDouble(const XMatrix4& a)
{
    Dmat4 r{};
    for (int i = 0; i < 16; ++i)
        r[i] = a.m[i];
    return r;
}

inline Dmat4 MultiplyD(const Dmat4& a, const Dmat4& b)
{
    Dmat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Gauss-Jordan with partial pivoting.
inline Dmat4 InverseD(const Dmat4& a)
{
    // The left half starts as the source and the right half as the identity. Once the left half
    // has been reduced to the identity, the right half holds the inverse.
    double w[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            w[i][j] = j < 4 ? a[4 * i + j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(w[r][c]) > std::fabs(w[p][c]))
                p = r;
        for (int j = 0; j < 8; ++j)
            std::swap(w[c][j], w[p][j]);
        // Copied first, because the loop overwrites the pivot itself when j reaches c.
        const double d = w[c][c];
        for (int j = 0; j < 8; ++j)
            w[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = w[r][c];
            for (int j = 0; j < 8; ++j)
                w[r][j] -= f * w[c][j];
        }
    }
    Dmat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = w[i][4 + j];
    return r;
}

// Largest element difference between a float matrix and a double reference.
inline double MaxDifference(const XMatrix4& a, const Dmat4& ref)
{
    double d = 0;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(a.m[i] - ref[i]));
    return d;
}

// Well-conditioned random matrices: a random perturbation of a scaled identity.
class MatrixSource
{
public:
    explicit MatrixSource(uint32_t seed) : m_rng(seed) {}
    float Next(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

    XMatrix4 General()
    {
        XMatrix4 r;
        // Every fifth element is on the diagonal and lies around 2 to 4, the others around -1 to
        // 1.
        for (int i = 0; i < 16; ++i)
            r.m[i] = Next(-1.0f, 1.0f) + ((i % 5) == 0 ? 3.0f : 0.0f);
        return r;
    }
    XMatrix4 Affine()
    {
        // Draws all sixteen values before overwriting seven, so one call takes nineteen numbers
        // from the sequence.
        XMatrix4 r = General();
        r.m[3] = r.m[7] = r.m[11] = 0.0f;
        r.m[12] = Next(-50.0f, 50.0f);
        r.m[13] = Next(-50.0f, 50.0f);
        r.m[14] = Next(-50.0f, 50.0f);
        r.m[15] = 1.0f;
        return r;
    }

private:
    std::mt19937 m_rng;
};
