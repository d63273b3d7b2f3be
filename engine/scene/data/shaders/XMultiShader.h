#pragma once
// XMultiShader: a list of simple shaders; no draw handler of the engine uses it.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"

class XMultiShader : public XShader
{
    ZEF_DECLARE_CLASS(XMultiShader, XShader, "{29081ef5-4287-43ba-8f57-8756fc2cf6f4}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XSimpleShader> m_Shaders;
};
