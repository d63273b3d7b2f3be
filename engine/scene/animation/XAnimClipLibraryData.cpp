/*
 * Registers the stored form of a clip library, manages its reference to the attribute map and
 * checks the clip array after a read. The map is a plain pointer whose reference is exchanged
 * through ZefReplaceRef, both in the setter and in the destructor.
 */
#include "engine/scene/animation/XAnimClipLibraryData.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kAttributeMapRef = {"XAttributeMap", {nullptr, nullptr}};
const XContainerRefInfo kAnimClipsRef = {"XAnimClip", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XAnimClipLibraryData, XContainer, .Schema = true)

XAnimClipLibraryData::~XAnimClipLibraryData()
{
    // Replacing the reference with null gives up the one held; a raw pointer member would not do
    // so by itself.
    ZefReplaceRef(m_AttributeMap, nullptr);
}

ZefResult XAnimClipLibraryData::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XAnimClipLibraryData, m_Name, "Name", XVT_String));
    cls->Add(ZEF_FIELD_EX(XAnimClipLibraryData, m_AttributeMap, "AttributeMap", XVT_Container, 0, &kAttributeMapRef,
                          nullptr));
    cls->AddMField(XFieldDescriptor{"AnimClips",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XAnimClipLibraryData, m_AnimClips), kFieldArray),
                                    &XVT_Container, &kAnimClipsRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XAnimClipLibraryData::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // Runs only after the base read has filled the array. A failed check becomes E_NOINTERFACE,
    // while an error of the base read is passed on unchanged.
    if (ZefFailed(ZefCheckReferenceArray(m_AnimClips, XAnimClip::sClass, "AnimClips")))
        result = E_NOINTERFACE;
    return result;
}
