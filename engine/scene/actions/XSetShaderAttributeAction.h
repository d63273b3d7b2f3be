#pragma once
// XSetShaderAttributeAction: puts one render attribute into every simple shader (and texture
// font) of a graph. An attribute of the same class, or of a class derived from it, is replaced;
// otherwise the attribute is appended.
#include "engine/scene/actions/XAction.h"

class XAttribute;

class XSetShaderAttributeAction : public XAction
{
    ZEF_DECLARE_CLASS(XSetShaderAttributeAction, XAction, "{8919f827-5671-4aac-8679-377f615bd431}")
public:
    ~XSetShaderAttributeAction() override;

    // The attribute to set (held); null sets nothing.
    virtual ZefResult SetTarget(XAttribute* attribute);
    virtual XAttribute* GetTarget() const { return m_target; }

    static ZefResult SetIntoShader(XAction* action, XContainer* shader);

private:
    XAttribute* m_target = nullptr;
};
