#pragma once
// Fast sine and cosine on a 16-bit binary angle (65,536 units per turn), single precision.
// Against sin/cos of the same angle the error stays below 0.0015: about 0.00124 from the
// polynomials, the rest from rounding the angle down to whole units.

// Sine and cosine of angle (radians). Angles of any size wrap; a NaN angle gives NaNs.
void ZefSinCos(float& sine, float angle, float& cosine);
