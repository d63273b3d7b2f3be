#pragma once
// XSceneryEffectData: a scenery effect: its script, emitters, placement, activity timing,
// sound and wind factor. Layout 2 replaced RotationSpeed (read and dropped from older objects)
// by EmitterRotation.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XSceneryEffectData : public XContainer
{
    ZEF_DECLARE_CLASS(XSceneryEffectData, XContainer, "{7b9dea4b-cadf-423d-8844-69cb88102ae8}")
public:
    XString m_ScriptName;
    MFieldArray<XString> m_EmitterNames;
    MFieldArray<XVector3> m_EmitterRotation;
    XVector3 m_Position = {0.0f, 0.0f, 0.0f};
    XVector3 m_Orientation = {0.0f, 0.0f, 0.0f};
    float m_MinActiveTime = 0.0f;
    float m_MaxActiveTime = 0.0f;
    float m_MinInactiveTime = 0.0f;
    float m_MaxInactiveTime = 0.0f;
    bool m_TimerActivated = false;
    XString m_SoundEffectName;
    float m_WindFactor = 0.0f;
};
