#pragma once
// XAnimClip: the stored form of one named clip: its duration (in the time unit of its keys)
// and one channel per attribute-map entry, in map order.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/base/ZefSceneClass.h"

class XAnimClip : public XContainer
{
    ZEF_DECLARE_CLASS(XAnimClip, XContainer, "{8dd2e4f6-99e2-4c1e-9070-4498b8f57723}")
public:
    // Reference arrays read from a file hold only channels.
    ZefResult Read(XObjectInputStream* stream) override;

    XString m_Name;
    float m_Duration = 0.0f;
    MFieldRefArray<XAnimChannel> m_AnimChannels;
};
