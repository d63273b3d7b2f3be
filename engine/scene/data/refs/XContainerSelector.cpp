/*
 * Describes the choice index and the array of containers to the class system, and checks the
 * array's objects after the base read.
 */
#include "engine/scene/data/refs/XContainerSelector.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kChoicesRef = {"XContainer", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XContainerSelector, XContainer, .Schema = true)

ZefResult XContainerSelector::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XContainerSelector, m_CurrentChoice, "CurrentChoice", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->AddMField(XFieldDescriptor{"Choices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XContainerSelector, m_Choices), kFieldArray),
                                    &XVT_Container, &kChoicesRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XContainerSelector::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // Any failure of the check is returned as E_NOINTERFACE. CurrentChoice is not checked here,
    // because GetCurrent tests it against the array on each call.
    if (ZefFailed(ZefCheckReferenceArray(m_Choices, XContainer::sClass, "Choices")))
        result = E_NOINTERFACE;
    return result;
}
