#pragma once
// LightRecord: what the lighting service keeps for one lit object (one PointLightHandle).
#include "code/brantle/land/LandTypes.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <cstdint>

struct LightRecord
{
    XVector3 Position = {0, 0, 0};
    // Own lights: the record's sun light; shared: the sun-level light in use.
    ZefPtr<XDirectionalLight> SunLight;
    // Own lights only: the light that carries the landscape point light.
    ZefPtr<XDirectionalLight> PointLight;
    ZefPtr<XMeshInstance> Node;
    float Brightness = 1.0f;
    // Smoothed values; -1 until first measured.
    float SunVisibility = -1.0f;
    float PointFactor = -1.0f;
    float SunTarget = 0.0f;
    float PointTarget = 0.0f;
    // How far toward the sun the sun ray starts from the position.
    float OcclusionDistance = 0.0f;
    XVector3 Colour = {1.0f, 1.0f, 1.0f};
    // Own lights: the pool index (below 50), or the record index plus 50 for lights of its own.
    uint16_t PoolIndex = 0;
    VoxelId SunBlocker = 0;
    VoxelId PointBlocker = 0;
    uint32_t SceneBin = 0;
    uint8_t OwnLights = 0;
    uint8_t NeedsSunTest = 0;
    uint8_t NeedsPointTest = 0;
    // 2 while the handle lives, 0 once released.
    uint8_t InUse = 0;
    uint8_t LandscapeLight = 255;
};
