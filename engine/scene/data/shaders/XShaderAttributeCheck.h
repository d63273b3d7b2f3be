#pragma once
// Loading rule shared by the shaders that carry a list of render attributes: after the shader
// reads, every entry of Attributes must be an attribute (others are reported and set to null).
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"

template <class TShader> ZefResult ZefReadShaderWithAttributes(TShader* shader, XObjectInputStream* stream)
{
    ZefResult result = shader->XShader::Read(stream);
    if (ZefFailed(result))
        return result;
    if (ZefFailed(ZefCheckReferenceArray(shader->m_Attributes, XAttribute::sClass, "Attributes")))
        result = E_NOINTERFACE;
    return result;
}
