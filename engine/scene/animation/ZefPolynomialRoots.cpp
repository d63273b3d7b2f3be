/*
 * Finds the real roots of a low-degree polynomial by recursion on its derivative. The derivative's
 * roots cut the interval into monotonic stretches, each holding at most one crossing, which Brent
 * narrows down. Linear polynomials are solved directly and end the recursion. Stretches are
 * visited from low to high, which gives the ascending order that AddRoot's duplicate test relies
 * on.
 */
#include "engine/scene/animation/ZefPolynomialRoots.h"

#include <cmath>

namespace {
// The smallest power of two whose sum with 1 differs from 1 in single precision.
constexpr float kPolynomialRootsEpsilon = 1.0f / 8388608.0f;
constexpr int kBrentIterations = 100;

// Brent's method on [a, b], where the values fa and fb have opposite signs.
float Brent(const float* c, int degree, float a, float b, float fa, float fb, float tolerance)
{
    // Starting with fc equal to fb makes the first pass set cx to the other end of the interval.
    float fc = fb;
    float cx = b;
    float d = b - a;
    float e = d;
    for (int i = 0; i < kBrentIterations; ++i) {
        // The root must stay between b and cx. When their values share a sign, the previous
        // estimate a lies on the other side and replaces cx.
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            cx = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Keeps the estimate with the smaller residual in b, which is the value returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = cx;
            cx = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol1 = 2.0f * kPolynomialRootsEpsilon * std::fabs(b) + 0.5f * tolerance;
        const float xm = 0.5f * (cx - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0f)
            return b;
        // Interpolation is tried only while the earlier step was large enough and the last one
        // reduced the residual; otherwise the bracket is halved.
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            // Inverse quadratic interpolation, or the secant when only two points are known.
            const float s = fb / fa;
            float p, q;
            if (a == cx) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                const float qa = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * xm * qa * (qa - r) - (b - a) * (r - 1.0f));
                q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f)
                q = -q;
            p = std::fabs(p);
            const float min1 = 3.0f * xm * q - std::fabs(tol1 * q);
            const float min2 = std::fabs(e * q);
            // The step is accepted only if it stays within three quarters of the way to cx and is
            // under half the step before last. Otherwise bisection guarantees progress.
            if (2.0f * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1 towards cx, so that tiny steps cannot stall the search.
        b += std::fabs(d) > tol1 ? d : (xm >= 0.0f ? tol1 : -tol1);
        fb = ZefEvaluatePolynomial(c, degree, b);
    }
    return b;
}

// Comparing with the last root is enough because roots arrive in ascending order. A repeat occurs
// when a derivative root coincides with an interval end.
void AddRoot(float root, float* roots, int* count)
{
    if (*count > 0 && roots[*count - 1] == root)
        return;
    if (*count < kMaxPolynomialRoots)
        roots[(*count)++] = root;
}
} // namespace

// Horner's scheme: for coefficients 1, 2, 3 and t = 2 it computes 3 * 2 + 2 = 8, then 8 * 2 + 1 =
// 17.
float ZefEvaluatePolynomial(const float* coefficients, int degree, float t)
{
    float value = coefficients[degree];
    for (int i = degree - 1; i >= 0; --i)
        value = value * t + coefficients[i];
    return value;
}

int ZefFindPolynomialRoots(const float* coefficients, int degree, float low, float high, float* roots)
{
    if (degree < 1 || degree > 3)
        return 0;
    const float tolerance = kPolynomialRootsEpsilon * (std::fabs(low) + std::fabs(high)) * float(degree + 1);
    float sum = 0.0f;
    for (int i = 0; i <= degree; ++i)
        sum += std::fabs(coefficients[i]);
    // Written as a negation so that a not-a-number sum is refused too.
    if (!(sum > tolerance))
        return 0;
    float p[4] = {};
    // After scaling, the magnitudes add up to 1, so one tolerance suits large and small inputs
    // alike.
    for (int i = 0; i <= degree; ++i)
        p[i] = coefficients[i] / sum;
    while (degree > 0 && std::fabs(p[degree]) < tolerance)
        --degree;
    // A constant has no separate roots to report, even when it is zero.
    if (degree == 0)
        return 0;
    if (degree == 1) {
        const float root = -p[0] / p[1];
        if (root >= low && root <= high) {
            roots[0] = root;
            return 1;
        }
        return 0;
    }

    // The polynomial is monotonic between consecutive roots of its derivative.
    float derivative[3] = {};
    for (int i = 1; i <= degree; ++i)
        derivative[i - 1] = float(i) * p[i];
    float points[kMaxPolynomialRoots + 2];
    int pointCount = 0;
    points[pointCount++] = low;
    pointCount += ZefFindPolynomialRoots(derivative, degree - 1, low, high, points + 1);
    points[pointCount++] = high;

    int count = 0;
    for (int k = 0; k < pointCount; ++k) {
        const float a = points[k];
        const float fa = ZefEvaluatePolynomial(p, degree, a);
        // Catches roots at the interval's ends and double roots, where the curve touches zero
        // without a sign change. For (t - 0.5)^2 the derivative's root 0.5 is such a point.
        if (std::fabs(fa) < tolerance)
            AddRoot(a, roots, &count);
        if (k + 1 == pointCount)
            break;
        const float b = points[k + 1];
        const float fb = ZefEvaluatePolynomial(p, degree, b);
        // An end within tolerance is recorded as a point itself, so searching here would report
        // the same root twice.
        if (std::fabs(fa) >= tolerance && std::fabs(fb) >= tolerance && (fa < 0.0f) != (fb < 0.0f))
            AddRoot(Brent(p, degree, a, b, fa, fb, tolerance), roots, &count);
    }
    return count;
}
