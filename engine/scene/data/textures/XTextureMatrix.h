#pragma once
// XTextureMatrix: loads Matrix as the texture matrix.
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/data/textures/XTextureGen.h"

class XTextureMatrix : public XTextureGen
{
    ZEF_DECLARE_CLASS(XTextureMatrix, XTextureGen, "{9de53889-c3f3-4d9a-8acc-ce6d6caab8f0}")
public:
    XMatrix4 m_Matrix = XMatrix4::Identity;
};
