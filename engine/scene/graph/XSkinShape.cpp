/*
 * Adds the bone list to a shape and checks it on load, after XShape::Read has read the stored
 * fields and checked the parameter blocks.
 */
#include "engine/scene/graph/XSkinShape.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kBoneClass = {"XBone", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XSkinShape, XShape, .Schema = true)

ZefResult XSkinShape::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Bones", ZefFieldWord(ZEF_FIELD_OFFSET(XSkinShape, m_Bones), kFieldArray),
                                    &XVT_Container, &kBoneClass, nullptr});
    return cls->FinishSchema();
}

ZefResult XSkinShape::Read(XObjectInputStream* stream)
{
    ZefResult result = XShape::Read(stream);
    if (ZefFailed(result))
        return result;
    // A wrong element fails the read instead of being dropped, since dropping one would shift the
    // later bones away from their weight-set indices.
    if (ZefFailed(ZefCheckReferenceArray(m_Bones, XBone::sClass, "Bones")))
        result = E_NOINTERFACE;
    return result;
}
