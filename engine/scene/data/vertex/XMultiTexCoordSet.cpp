/*
 * Publishes an array of references to other texture coordinate sets and checks their classes after
 * loading.
 */
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kTexCoordSetsRef = {"XTexCoordSet", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiTexCoordSet, XTexCoordSet, .Schema = true)

ZefResult XMultiTexCoordSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TexCoordSets",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XMultiTexCoordSet, m_TexCoordSets), kFieldArray),
                                    &XVT_Container, &kTexCoordSetsRef, nullptr});
    return cls->FinishSchema();
}

// The base read comes first, and its failure is returned before the array is examined. An element
// of a wrong class turns the result into E_NOINTERFACE; otherwise the base status is passed on
// unchanged.
ZefResult XMultiTexCoordSet::Read(XObjectInputStream* stream)
{
    ZefResult result = XTexCoordSet::Read(stream);
    if (ZefFailed(result))
        return result;
    if (ZefFailed(ZefCheckReferenceArray(m_TexCoordSets, XTexCoordSet::sClass, "TexCoordSets")))
        result = E_NOINTERFACE;
    return result;
}
