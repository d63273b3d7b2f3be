#pragma once
// XAnimClipLibraryData: the stored form of a model's clip library: a name, the attribute map
// and the clips.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/animation/XAnimClip.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/base/ZefSceneClass.h"

class XAnimClipLibraryData : public XContainer
{
    ZEF_DECLARE_CLASS(XAnimClipLibraryData, XContainer, "{253eaf0a-f501-4453-88e3-643bf0b79745}")
public:
    ~XAnimClipLibraryData() override;
    // Reference arrays read from a file hold only clips.
    ZefResult Read(XObjectInputStream* stream) override;

    XString m_Name;
    XAttributeMap* m_AttributeMap = nullptr;
    MFieldRefArray<XAnimClip> m_AnimClips;

    void SetAttributeMap(XAttributeMap* map) { ZefReplaceRef(m_AttributeMap, map); }
};
