#pragma once
// The team flag model, a cloth on a pole, as the team editor and the match's energy lines show
// it: the flag's picture and the instance's tint go on the cloth only, and the pole keeps its own
// look and colour. Both shows use these, so the two flags look alike.
#include "engine/runtime/base/ZefTypes.h"

class XMeshInstance;

constexpr const char* kFlagModelMesh = "HUD.Flag";
// The node whose shapes wear the picture and the tint.
constexpr const char* kFlagModelCloth = "Cloth";

// Keeps the instance's tint to the cloth: the pole shows the model's colour. Once, after making
// the instance; E_FAIL (the tint stays on the whole model) without a cloth or an instance colour.
ZefResult FlagModelTintClothOnly(XMeshInstance* flag);
// Puts the picture of the loaded bitmap resource on the cloth (a model without a cloth wears it
// whole). E_FAIL when the resource is no loaded bitmap.
ZefResult FlagModelWearPicture(XMeshInstance* flag, const char* bitmapName);
