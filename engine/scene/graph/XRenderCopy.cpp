/*
 * Describes the target image of a render copy, typed as XImage by name because the member is a
 * plain container pointer, and releases it at destruction.
 */
#include "engine/scene/graph/XRenderCopy.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kImageClass = {"XImage", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XRenderCopy, XShape, .Schema = true)

XRenderCopy::~XRenderCopy()
{
    ZefReplaceRef(m_Image, nullptr);
}

ZefResult XRenderCopy::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XRenderCopy, m_Image, "Image", XVT_Container, 0, &kImageClass, nullptr));
    return cls->FinishSchema();
}
