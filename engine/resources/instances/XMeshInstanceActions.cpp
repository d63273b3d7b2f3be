/*
 * Runs three small passes over a scene graph, with a row table for each class that pairs one
 * container class with a static visit method. The visit methods receive the running action and
 * cast it back to their own class to reach its state. The colour set or texture therefore has to
 * be given before the action is applied, while the list of groups is built up during the
 * traversal.
 */
#include "engine/resources/instances/XMeshInstanceActions.h"

#include "engine/resources/instances/XMeshResource.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColorSet.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XGroup.h"

ZEF_IMPLEMENT_CLASS(XSelectorGroupsAction, XAction)
ZEF_IMPLEMENT_CLASS(XSetColourSetAction, XAction)
ZEF_IMPLEMENT_CLASS(XSetFirstTextureAction, XAction)

namespace {
const XActionMethodRow kSelectorGroupsRows[] = {
    {&XGroup::kClassGuid, &XSelectorGroupsAction::VisitGroup, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kSetColourSetRows[] = {
    {&XGeoSet::kClassGuid, &XSetColourSetAction::VisitGeoSet, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kSetFirstTextureRows[] = {
    {&XSimpleShader::kClassGuid, &XSetFirstTextureAction::VisitShader, kActionModeInherit, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XSelectorGroupsAction, kSelectorGroupsRows)
ZEF_ACTION_METHODS(XSetColourSetAction, kSetColourSetRows)
ZEF_ACTION_METHODS(XSetFirstTextureAction, kSetFirstTextureRows)

XSelectorGroupsAction::~XSelectorGroupsAction() = default;

ZefResult XSelectorGroupsAction::PreApply(XContainer* root)
{
    // Clearing here lets one action object be applied again without keeping the groups of the run
    // before.
    m_groups.clear();
    return XAction::PreApply(root);
}

ZefResult XSelectorGroupsAction::VisitGroup(XAction* action, XContainer* container)
{
    auto* group = static_cast<XGroup*>(container);
    // Only the first character of the name counts: "$a" is left out, "a$" is listed.
    if (group->m_Core != nullptr && group->m_Core->GetClass()->IsDerivedFrom(&XChildSelector::sClass) &&
        group->m_Name.c_str()[0] != '$')
        static_cast<XSelectorGroupsAction*>(action)->m_groups.emplace_back(group);
    // The group is passed on whether or not it was listed.
    return action->VisitAsRoot(group);
}

XSetColourSetAction::~XSetColourSetAction() = default;

ZefResult XSetColourSetAction::SetColourSet(XColorSet* colours)
{
    m_colours = colours;
    return S_OK;
}

ZefResult XSetColourSetAction::VisitGeoSet(XAction* action, XContainer* container)
{
    auto* set = static_cast<XGeoSet*>(container);
    // A null colour set is passed on as it is; the texture action skips a null texture instead.
    set->SetColorSet(static_cast<XSetColourSetAction*>(action)->m_colours.Get());
    // Only the mark is cleared and the other bits stay, so 0x05 becomes 0x04.
    set->SetInternalFlags(uint8_t(set->GetInternalFlags() & ~XMeshResource::kVaryingColoursMark));
    return S_OK;
}

XSetFirstTextureAction::~XSetFirstTextureAction() = default;

ZefResult XSetFirstTextureAction::SetTexture(XTextureStage* texture)
{
    m_texture = texture;
    return S_OK;
}

ZefResult XSetFirstTextureAction::VisitShader(XAction* action, XContainer* shader)
{
    if (XTextureStage* texture = static_cast<XSetFirstTextureAction*>(action)->m_texture.Get())
        static_cast<XSimpleShader*>(shader)->SetFirstTextureStage(texture);
    return S_OK;
}
