/*
 * Registers the stored fields of a clip and, when one is read, checks that its channel array holds
 * channels only. Read runs the base class first, because the array has to be filled before it can
 * be checked.
 */
#include "engine/scene/animation/XAnimClip.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kAnimChannelsRef = {"XAnimChannel", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XAnimClip, XContainer, .Schema = true)

ZefResult XAnimClip::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XAnimClip, m_Name, "Name", XVT_String));
    cls->Add(ZEF_FIELD(XAnimClip, m_Duration, "Duration", XVT_Float32), 0.0f);
    cls->AddMField(XFieldDescriptor{"AnimChannels",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XAnimClip, m_AnimChannels), kFieldArray),
                                    &XVT_Container, &kAnimChannelsRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XAnimClip::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // A wrong element type is reported as E_NOINTERFACE, whatever code the check gave. The fields
    // read so far are not cleared here.
    if (ZefFailed(ZefCheckReferenceArray(m_AnimChannels, XAnimChannel::sClass, "AnimChannels")))
        result = E_NOINTERFACE;
    return result;
}
