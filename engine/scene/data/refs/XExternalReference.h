#pragma once
// XExternalReference: stands for a resource held elsewhere, named by ResourceName. Once the
// resolve-references action has found it, ResolvedTarget points at it and traversals visit it.
//
// The reference never keeps its target alive: ResolvedTarget holds no count (the owner of the
// resource does), and a target that has gone since is answered as none. A stored reference
// never carries its target: Write takes it out for the record and puts it back after.
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XExternalReference : public XContainer
{
    ZEF_DECLARE_CLASS(XExternalReference, XContainer, "{c3f194f2-f890-4ed9-ac21-3fcb02fa051d}")
public:
    ZefResult Write(XObjectOutputStream* stream) override;

    // The target while it lives, else null.
    XContainer* GetResolvedTarget() const;
    // Points at a target (null clears); no count is taken.
    void SetResolvedTarget(XContainer* target);

    XString m_ResourceName;
    XContainer* m_ResolvedTarget = nullptr; // not counted; read it through GetResolvedTarget

private:
    ZefClass* m_targetClass = nullptr; // the target's class, whose live instances tell whether it lives
};
