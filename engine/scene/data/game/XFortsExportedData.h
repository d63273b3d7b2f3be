#pragma once
// XFortsExportedData: the level data of the forts game type: epoch, fog, sky box, water,
// reference points, building points, phantom volumes and scenery effects. BPBonusType exists
// from layout 2 on, SceneryEffects from layout 3 on.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/game/XSceneryEffectData.h"

class XFortsExportedData : public XContainer
{
    ZEF_DECLARE_CLASS(XFortsExportedData, XContainer, "{8304c83c-35ad-4d23-9d15-23e5ef711e64}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    uint8_t m_Epoch = 0;
    float m_FogNear = 0.0f;
    float m_FogFar = 0.0f;
    uint8_t m_FogType = 0;
    uint8_t m_SkyBoxType = 0;
    XVector3 m_SkyBoxPosition = {0.0f, 0.0f, 0.0f};
    uint8_t m_WaterType = 0;
    float m_WaterHeight = 0.0f;
    MFieldArray<XString> m_RefPointName;
    MFieldArray<XVector3> m_RefPointPosition;
    MFieldArray<XVector3> m_RefPointOrientation;
    MFieldArray<XString> m_BPName;
    MFieldArray<XVector3> m_BPPosition;
    MFieldArray<uint8_t> m_BPVictoryLocation;
    MFieldArray<int8_t> m_BPBuildingType;
    MFieldArray<uint8_t> m_BPBonusType;
    MFieldArray<XString> m_BPBuildingName;
    MFieldArray<int32_t> m_BPBuildingPlayerId;
    MFieldArray<float> m_BPBuildingOrientation;
    MFieldArray<uint8_t> m_BPBuildingConnections;
    MFieldArray<XString> m_PhantomSphereName;
    MFieldArray<XString> m_PhantomBoxName;
    MFieldArray<XVector3> m_PhantomSpherePosition;
    MFieldArray<XVector3> m_PhantomBoxPosition;
    MFieldArray<float> m_PhantomSphereRadius;
    MFieldArray<XVector3> m_PhantomBoxExtents;
    MFieldRefArray<XSceneryEffectData> m_SceneryEffects;
};
