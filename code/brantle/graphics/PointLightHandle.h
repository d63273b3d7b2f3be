#pragma once
// PointLightHandle: an object's lighting by the lighting service: the scene bin of its mesh and
// whether it has lights of its own (a sun light and a landscape point light) or shares its bin's
// sun-brightness levels. Its owner creates it, moves and colours it, attaches it to the mesh and
// releases it. Without a live service every operation does nothing; a handle of a service that
// has since cleaned up does nothing either, and releasing twice releases once. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XDirectionalLight;
class XMeshInstance;

class PointLightHandle
{
public:
    // A handle that lights nothing.
    PointLightHandle() = default;
    PointLightHandle(uint8_t sceneBin, bool ownLights);
    PointLightHandle(const PointLightHandle&) = delete;
    PointLightHandle& operator=(const PointLightHandle&) = delete;
    // Owners release their handles; one still held at destruction is released then.
    ~PointLightHandle();

    void Create(uint8_t sceneBin, bool ownLights);
    void Release();
    // A changed position makes the object test its sun (and point light) again.
    void SetPosition(const XVector3& position);
    // How far toward the sun its ray starts (a Grib uses 10.0).
    void SetOcclusionDistance(float distance);
    void SetColor(float red, float green, float blue);
    void SetBrightness(float brightness);
    XDirectionalLight* GetSceneLight() const;
    // Keeps the mesh (the previous one let go); with own lights, adds both to its lights.
    void AttachToNode(XMeshInstance* node);
    void CopyVisibility(const PointLightHandle& other);
    // The sun visibility update of this record at once.
    void UpdateNow();

    bool IsLive() const;
    uint16_t GetIndex() const { return m_Index; }

private:
    uint16_t m_Index = 0;
    // The table generation the index belongs to; 0: none.
    uint32_t m_Generation = 0;
};
