/*
 * Describes the Children array and guards its element class on load. The schema names XNode as the
 * element class, and Read checks the loaded references against it.
 */
#include "engine/scene/graph/XInteriorNode.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kChildClass = {"XNode", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XInteriorNode, XNode, .Schema = true)

ZefResult XInteriorNode::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Children", ZefFieldWord(ZEF_FIELD_OFFSET(XInteriorNode, m_Children), kFieldArray),
                                    &XVT_Container, &kChildClass, nullptr});
    return cls->FinishSchema();
}

ZefResult XInteriorNode::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    if (ZefFailed(result))
        return result;
    // The check has to follow the base read, which fills the array; one wrong element fails the
    // whole read.
    if (ZefFailed(ZefCheckReferenceArray(m_Children, XNode::sClass, "Children")))
        result = E_NOINTERFACE;
    return result;
}
