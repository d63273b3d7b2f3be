/*
 * Implements XInteriorNode, an XNode whose one schema field is an array of child containers.
 */
#include "engine/scene/XInteriorNode.h"

#include "engine/runtime/XValueType.h"

namespace {
// Names XNode as the class for Children; the field descriptor takes its address.
const XContainerRefInfo kChildClass = {"XNode", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_SCENE_CONTAINER(XInteriorNode, XNode, 0)

ZefResult XInteriorNode::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Children", ZefFieldWord(ZEF_FIELD_OFFSET(XInteriorNode, m_Children), kFieldArray),
                                    &XVT_Container, &kChildClass, nullptr});
    return cls->FinishSchema();
}
