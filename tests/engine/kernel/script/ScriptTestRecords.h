#pragma once
// Containers the script tests read and write from Lua.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

struct ScriptPoint
{
    float x, y, z;
};

class ScriptUnit : public XContainer
{
    ZEF_DECLARE_CLASS(ScriptUnit, XContainer, "{5C1A7E10-0000-4000-8000-0000000000A1}")
public:
    int32_t m_Health = 100;
    float m_Speed = 2.5f;
    uint8_t m_Alive = 1;
    XString m_Name = "grunt";
    uint32_t m_Mode = 1;
    uint8_t m_Small = 0;
    float m_Pos[3] = {1.0f, 2.0f, 3.0f};
    ZefPtr<ScriptUnit> m_Target;  // only ScriptUnit objects
    ZefPtr<XContainer> m_Payload; // any container
    MFieldRefArray<XContainer> m_Children;
    MFieldRefArray<ScriptUnit> m_Squad; // only ScriptUnit objects
    MFieldArray<float> m_Weights;
    MFieldArray<ScriptPoint> m_Points;
    MFieldArray<XString> m_Tags;
};

class ScriptWeapon : public XContainer
{
    ZEF_DECLARE_CLASS(ScriptWeapon, XContainer, "{5C1A7E10-0000-4000-8000-0000000000A2}")
public:
    float m_Damage = 10.0f;
    uint32_t m_Ammo = 3;
};

// Live instances of a class, for tests that watch objects go.
inline int LiveCount(const ZefClass& cls)
{
    return cls.GetLiveCount();
}
