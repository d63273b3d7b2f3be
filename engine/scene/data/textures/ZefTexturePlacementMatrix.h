#pragma once
// The texture matrix of a 2-D texture placement (row-vector order, loadable as the OpenGL
// texture matrix). A coordinate (u, v) becomes
//   ((u * repeatU + offsetU - 0.5, v * repeatV + offsetV - 0.5) turned counter-clockwise by
//    rotateUV radians) + (0.5, 0.5):
// scaled, offset, then turned about the texture's centre.
#include "engine/runtime/math/XMatrix4.h"

void ZefBuildTexturePlacementMatrix(float rotateUV, float offsetU, float offsetV, float repeatU, float repeatV,
                                    XMatrix4& out);
