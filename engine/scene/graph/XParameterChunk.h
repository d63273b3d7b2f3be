#pragma once
// XParameterChunk: the base of the per-shape parameter blocks.
#include "engine/scene/base/ZefSceneClass.h"

class XParameterChunk : public XContainer
{
    ZEF_DECLARE_CLASS(XParameterChunk, XContainer, "{8c883ed9-6a31-4d63-a1aa-173636ec85aa}")
};
