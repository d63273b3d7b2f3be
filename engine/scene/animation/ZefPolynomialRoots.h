#pragma once
// Real roots of a polynomial of degree 3 or less inside a closed interval, in single precision,
// as the weighted animation curves need them: the coefficients are scaled by the sum of their
// magnitudes, negligible leading coefficients are dropped, and each stretch between roots of
// the derivative (found the same way) that changes sign is searched with Brent's method.
#include <cstdint>

// Largest number of roots the search reports.
constexpr int kMaxPolynomialRoots = 8;

// coefficients[i] multiplies t^i (i from 0 to degree, degree at most 3). Writes the roots found
// in [low, high], ascending, to roots (room for kMaxPolynomialRoots) and returns their number.
int ZefFindPolynomialRoots(const float* coefficients, int degree, float low, float high, float* roots);

// sum coefficients[i] t^i.
float ZefEvaluatePolynomial(const float* coefficients, int degree, float t);
