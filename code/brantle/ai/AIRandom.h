#pragma once
// The computer players' random numbers. They come from the logic random generator, which is part
// of the validated game state, so every peer and every replay plans the same moves.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// A number in [0, 1]: bits 16 to 30 of the next logic random number over 32767.
float AIRandom();
// The next logic random number modulo n (shifted down 16 bits first when n is 256 or less, the
// better bits for small ranges); 0 when n is not positive.
int32_t AIRandomInt(int32_t n);
// value x (1 + (2r - 1) x spread) with r = AIRandom().
float RandomiseScalar(float value, float spread);
// The same on each component with its own draw, x first.
XVector3 RandomiseVector(const XVector3& value, float spread);
