/*
 * Describes the group's one Core reference, typed as XCore and without a default, and gives up the
 * group's hold on that core at destruction.
 */
#include "engine/scene/graph/XGroup.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kCoreClass = {"XCore", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XGroup, XInteriorNode, .Schema = true)

XGroup::~XGroup()
{
    ZefReplaceRef(m_Core, nullptr);
}

ZefResult XGroup::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XGroup, m_Core, "Core", XVT_Container, 0, &kCoreClass, nullptr));
    return cls->FinishSchema();
}
