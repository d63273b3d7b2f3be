/*
 * Keeps one graphical instance of a named resource together with its position and tint, and passes
 * changes on to what is shown. Position and tint are remembered even without an instance, and
 * AttachTo writes the remembered tint again when it hangs the frame under a parent. On an empty
 * handle the calls change nothing but these remembered values.
 */
#include "code/brantle/frontend/ZNFE_GfxHandle.h"

#include "engine/resources/instances/XCustomInstance.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

ZNFE_GfxHandle::ZNFE_GfxHandle(const char* resourceName, SceneBinIndex bin)
{
    if (resourceName != nullptr && *resourceName != '\0')
        (void)ZNSetGraphicalInstance(resourceName, &m_Instance, bin); // a failure leaves no instance
}

ZNFE_GfxHandle::~ZNFE_GfxHandle()
{
    m_Container.Reset();
    m_Instance.Reset();
}

XGraphicalInstanceCore* ZNFE_GfxHandle::Shown() const
{
    // The instance wins when both exist, so moving and attaching then act on it and not on the
    // container.
    return m_Instance ? m_Instance.Get() : m_Container.Get();
}

void ZNFE_GfxHandle::SetPosition(float x, float y, float z)
{
    m_Position = {x, y, z};
    if (XGraphicalInstanceCore* shown = Shown())
        (void)shown->SetPosition(x, y, z, false); // a live instance takes it
}

void ZNFE_GfxHandle::SetVisible(bool on)
{
    if (m_Instance)
        (void)m_Instance->SetVisible(on); // as above
}

void ZNFE_GfxHandle::AttachTo(XGraphicalInstanceCore* parent)
{
    XGraphicalInstanceCore* shown = Shown();
    if (parent == nullptr || shown == nullptr)
        return;
    (void)parent->AttachChild(shown, nullptr); // a refused attach leaves the frame loose
    SetColour(m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a);
}

// Unlike AttachTo, this does not write the tint again.
void ZNFE_GfxHandle::AttachAtLocator(XGraphicalInstanceCore* parent)
{
    XGraphicalInstanceCore* shown = Shown();
    if (parent != nullptr && shown != nullptr)
        (void)parent->AttachChild(shown, "locator1"); // as above
}

void ZNFE_GfxHandle::SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Stored before the checks, so a tint set too early is still there for AttachTo to apply.
    m_Colour = {r, g, b, a};
    if (!m_Instance || m_Instance->GetKind() != kResourceKindCustom)
        return;
    // Only the frame resources have this shape: their node, its first child a shape, whose
    // geometry carries one byte colour per vertex.
    XNode* node = static_cast<XCustomInstance*>(m_Instance.Get())->GetNode();
    // Each level's class is checked before its cast; a resource built another way keeps its own
    // colours.
    if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    XNode* first = static_cast<XInteriorNode*>(node)->GetChild(0);
    if (first == nullptr || !first->GetClass()->IsDerivedFrom(&XShape::sClass))
        return;
    XContainer* geometry = static_cast<XShape*>(first)->m_Geometry;
    if (geometry == nullptr || !geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return;
    XColorSet* colours = static_cast<XGeoSet*>(geometry)->m_ColorSet;
    if (colours == nullptr || !colours->GetClass()->IsDerivedFrom(&XColor4ubSet::sClass))
        return;
    auto* set = static_cast<XColor4ubSet*>(colours);
    const uint32_t count = set->m_Color.GetCount();
    ZefColor4ub* at = set->m_Color.Edit(count);
    for (uint32_t i = 0; i < count; ++i)
        at[i] = {r, g, b, a};
    ZefMarkModified(set);
}
