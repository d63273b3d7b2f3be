#pragma once
// Deterministic transcendental functions for match logic: the same bits on every machine, with any
// C library and at any optimisation level. Each is evaluated in double precision from plain IEEE
// additions, multiplications, divisions and square roots (argument reduction and polynomials
// written out here, nothing from the C library but sqrt) and rounded once to float, so a result is
// within one unit in the last place of the exact value. Special values follow the C library's
// rules (NaN in, NaN out; sin(inf) is NaN; log(0) is -inf; pow's table of zeros and infinities).
//
// Match logic calls these, never std::sin and friends; tools/check_det_math.py checks the game
// code for direct calls.

float ZefDetSin(float x);
float ZefDetCos(float x);
// Sine and cosine of one angle, sharing the argument reduction.
void ZefDetSinCos(float x, float& sine, float& cosine);
float ZefDetTan(float x);
float ZefDetAsin(float x);
float ZefDetAcos(float x);
float ZefDetAtan(float x);
float ZefDetAtan2(float y, float x);
float ZefDetExp(float x);
float ZefDetLog(float x);
float ZefDetPow(float x, float y);
