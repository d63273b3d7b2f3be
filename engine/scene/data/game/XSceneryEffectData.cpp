/*
 * Describes the stored fields of a scenery effect at schema version 2. Schema adds single fields,
 * two arrays and one obsolete entry that has no member behind it. The numeric, vector and boolean
 * defaults repeat the member initialisers of the class, so the two places must change together.
 */
#include "engine/scene/data/game/XSceneryEffectData.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/ZefSetNameProperty.h"

namespace {
// The null pair ends the table, as no length goes with it; the table itself becomes the value of
// the Obsolete entry below.
const XFieldVersionEntry kSceneryEffectDataSince2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldMetadata kSceneryEffectDataObsoleteSince2[] = {{"Obsolete", kSceneryEffectDataSince2}, {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XSceneryEffectData, XContainer, .Schema = true, .Version = 2)

ZefResult XSceneryEffectData::Schema(XContainerClass* cls)
{
    // The name property is set only when Add returned a field.
    if (XField* f =
            cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_ScriptName, "ScriptName", XVT_String, 0, nullptr, nullptr)))
        ZefSetNameProperty(f, "");
    cls->AddMField(XFieldDescriptor{"EmitterNames",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XSceneryEffectData, m_EmitterNames), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    // This field carries from-version-2 metadata, while RotationSpeed below is marked obsolete
    // since that same version.
    cls->AddMField(XFieldDescriptor{"EmitterRotation",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XSceneryEffectData, m_EmitterRotation), kFieldArray),
                                    &XVT_Vector3f, nullptr, XSceneMetadata::kFromVersion2});
    {
        // Static storage keeps this address valid after Schema returns, whatever the field does
        // with the pointer.
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f =
                cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_Position, "Position", XVT_Vector3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(
                ZEF_FIELD_EX(XSceneryEffectData, m_Orientation, "Orientation", XVT_Vector3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    // The entry gives a name and a type but no member offset, because the class has no
    // RotationSpeed member to fill.
    cls->Add(ZEF_OBSOLETE_FIELD("RotationSpeed", XVT_Vector3f, nullptr, kSceneryEffectDataObsoleteSince2));
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_MinActiveTime, "MinActiveTime", XVT_Float32, 0, nullptr, nullptr),
             0.0f);
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_MaxActiveTime, "MaxActiveTime", XVT_Float32, 0, nullptr, nullptr),
             0.0f);
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_MinInactiveTime, "MinInactiveTime", XVT_Float32, 0, nullptr, nullptr),
             0.0f);
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_MaxInactiveTime, "MaxInactiveTime", XVT_Float32, 0, nullptr, nullptr),
             0.0f);
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_TimerActivated, "TimerActivated", XVT_Boolean, 0, nullptr, nullptr),
             false);
    if (XField* f = cls->Add(
            ZEF_FIELD_EX(XSceneryEffectData, m_SoundEffectName, "SoundEffectName", XVT_String, 0, nullptr, nullptr)))
        ZefSetNameProperty(f, "");
    cls->Add(ZEF_FIELD_EX(XSceneryEffectData, m_WindFactor, "WindFactor", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}
