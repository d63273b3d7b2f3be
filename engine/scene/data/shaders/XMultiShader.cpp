/*
 * Describes the Shaders list to the container system and, once the base class has read an object,
 * checks that each entry is a simple shader.
 */
#include "engine/scene/data/shaders/XMultiShader.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kShadersRef = {"XSimpleShader", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiShader, XShader, .Schema = true)

ZefResult XMultiShader::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Shaders", ZefFieldWord(ZEF_FIELD_OFFSET(XMultiShader, m_Shaders), kFieldArray),
                                    &XVT_Container, &kShadersRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XMultiShader::Read(XObjectInputStream* stream)
{
    ZefResult result = XShader::Read(stream);
    if (ZefFailed(result))
        return result;
    // Any failure code of the check becomes E_NOINTERFACE, so callers see one code for a wrong
    // class.
    if (ZefFailed(ZefCheckReferenceArray(m_Shaders, XSimpleShader::sClass, "Shaders")))
        result = E_NOINTERFACE;
    return result;
}
