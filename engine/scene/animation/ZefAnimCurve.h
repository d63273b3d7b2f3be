#pragma once
// The value of an animation channel at a time. Between two keys the curve is a cubic in time:
// a Hermite cubic for unweighted tangents, a Bezier curve in (time, value) for weighted ones,
// or a step when the earlier key's out-tangent is zero. Before the first and after the last
// key the channel's pre- and post-infinity decide (constant, linear, cycle, cycle with offset,
// oscillate); a channel whose infinity is kInfinityInvalid holds its end key's value there.
//
// All arithmetic is single precision; keys are decoded from half precision as they are read,
// and nothing is allocated. Evaluating a weighted segment records in the channel's flags
// whether the segment is linear in time (kAnimChannelLinear).
#include "engine/scene/animation/XAnimClipLibrary.h"

float ZefEvaluateAnimChannel(XAnimChannelRecord& channel, float time);
