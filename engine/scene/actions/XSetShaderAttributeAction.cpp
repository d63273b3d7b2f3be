/*
 * Walks a graph and hands one held attribute to the SetAttribute of each shader it reaches.
 * SetTarget must be called before Apply, since SetIntoShader does nothing without a target.
 */
#include "engine/scene/actions/XSetShaderAttributeAction.h"

#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/shaders/XTexFont.h"

ZEF_IMPLEMENT_CLASS(XSetShaderAttributeAction, XAction)

namespace {
// Everything else walks as the root action does, so shapes lead to their shaders.
const XActionMethodRow kSetAttributeRows[] = {
    {&XSimpleShader::kClassGuid, &XSetShaderAttributeAction::SetIntoShader, kActionModeExact, 0},
    {&XTexFont::kClassGuid, &XSetShaderAttributeAction::SetIntoShader, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XSetShaderAttributeAction, kSetAttributeRows)

XSetShaderAttributeAction::~XSetShaderAttributeAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XSetShaderAttributeAction::SetTarget(XAttribute* attribute)
{
    if (attribute != nullptr)
        attribute->AddRef();
    // The new reference is taken before the old one is dropped. Setting the same attribute again
    // with a count of 1 goes to 2 and back to 1, never to 0.
    XAttribute* old = m_target;
    m_target = attribute;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// Serves both rows, so the cast relies on a texture font being a simple shader. Nothing below the
// shader is dispatched.
ZefResult XSetShaderAttributeAction::SetIntoShader(XAction* action, XContainer* shader)
{
    XAttribute* attribute = static_cast<XSetShaderAttributeAction*>(action)->m_target;
    if (attribute != nullptr)
        static_cast<XSimpleShader*>(shader)->SetAttribute(attribute);
    return S_OK;
}
