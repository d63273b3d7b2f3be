/*
 * Walks a graph and, as two mode bits say, drops the resolved targets of external references and
 * refuses texture maps that hold an image. The static handlers reach the mode and the remembered
 * refusal through the action pointer passed to them. Apply clears that refusal before the walk and
 * reports it afterwards.
 */
#include "engine/resources/convert/XExternalizeAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XCore.h"

ZEF_IMPLEMENT_CLASS(XExternalizeAction, XAction)

namespace {
const XActionMethodRow kExternalizeActionRows[] = {
    {&XExternalReference::kClassGuid, &XExternalizeAction::VisitReference, kActionModeExact, 0},
    {&XCore::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XTextureMap::kClassGuid, &XExternalizeAction::VisitTextureMap, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XExternalizeAction, kExternalizeActionRows)

XExternalizeAction::~XExternalizeAction() = default;

ZefResult XExternalizeAction::Apply(XContainer* container)
{
    // A refusal left from an earlier run would otherwise fail a graph that holds no image.
    m_refusal = S_OK;
    const ZefResult result = XAction::Apply(container);
    // A failure of the walk itself comes first; the remembered refusal replaces only a successful
    // result.
    return ZefFailed(result) ? result : (ZefFailed(m_refusal) ? m_refusal : result);
}

ZefResult XExternalizeAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

ZefResult XExternalizeAction::SetMode(uint32_t flags)
{
    m_Mode = flags;
    return S_OK;
}

ZefResult XExternalizeAction::VisitReference(XAction* action, XContainer* container)
{
    if ((static_cast<XExternalizeAction*>(action)->m_Mode & kModeDropTargets) != 0)
        static_cast<XExternalReference*>(container)->SetResolvedTarget(nullptr);
    return S_OK;
}

ZefResult XExternalizeAction::VisitTextureMap(XAction* action, XContainer* container)
{
    auto* map = static_cast<XTextureMap*>(container);
    if ((static_cast<XExternalizeAction*>(action)->m_Mode & kModeTextures) == 0)
        return action->Dispatch(map->m_Texture);
    if (map->m_Texture == nullptr)
        return S_OK;
    ZefReportErrorF("XExternalizeAction: texture maps hold images only; image '%s' stays embedded\r\n",
                    map->m_Texture->m_Name.GetText());
    auto* self = static_cast<XExternalizeAction*>(action);
    // Later refusals leave the stored status alone, so the walk may go on and still report the
    // first.
    if (ZefSucceeded(self->m_refusal))
        self->m_refusal = E_NOTIMPL;
    return E_NOTIMPL;
}
