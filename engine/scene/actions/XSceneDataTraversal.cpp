// The default traversal of the scene data classes: more rows for the root action's method
// table. Shaders visit their attributes and textures, texture stages their generators and
// images, geo-sets their vertex sets (an indexed set its index array first), selectors and
// external references what they stand for.
#include "engine/scene/actions/XSceneDataTraversal.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/refs/XContainerSelector.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiShader.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XMultiTextureStage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/graph/XChildSelector.h"

namespace {
// Visits every element of a reference array in order; the first failure ends the walk and is
// returned. The array is held for the walk, so a handler that edits it gets a copy.
ZefResult VisitAll(XAction* action, MFieldSlot& slot)
{
    MFieldBlock* block = slot.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XContainer* const* elements = reinterpret_cast<XContainer* const*>(block->Elements());
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        result = action->Dispatch(elements[i]);
        if (ZefFailed(result))
            break;
        result = S_OK;
    }
    block->Release();
    return result;
}

// Visits every element; the results are not used.
void VisitEach(XAction* action, MFieldSlot& slot)
{
    MFieldBlock* block = slot.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XContainer* const* elements = reinterpret_cast<XContainer* const*>(block->Elements());
    // A part's status does not end the walk here.
    for (uint32_t i = 0; i < count; ++i)
        (void)action->Dispatch(elements[i]);
    block->Release();
}

ZefResult ApplyToSimpleShader(XAction* action, XContainer* container)
{
    auto* shader = static_cast<XSimpleShader*>(container);
    ZefResult result = VisitAll(action, shader->m_Attributes);
    if (ZefFailed(result))
        return result;
    // A part's status does not end the walk here.
    if (shader->m_TextureStages.GetCount() != 0)
        (void)action->Dispatch(shader->m_TextureStages[0]);
    return S_OK;
}

ZefResult ApplyToMultiShader(XAction* action, XContainer* container)
{
    auto* shader = static_cast<XMultiShader*>(container);
    // A part's status does not end the walk here.
    if (shader->m_Shaders.GetCount() != 0)
        (void)action->Dispatch(shader->m_Shaders[0]);
    return S_OK;
}

ZefResult ApplyToEnvironmentMapShader(XAction* action, XContainer* container)
{
    auto* shader = static_cast<XEnvironmentMapShader*>(container);
    ZefResult result = VisitAll(action, shader->m_Attributes);
    if (ZefFailed(result))
        return result;
    result = action->Dispatch(shader->m_BaseTexture);
    if (ZefFailed(result))
        return result;
    result = action->Dispatch(shader->m_ReflectionTexture);
    return ZefFailed(result) ? result : S_OK;
}

ZefResult ApplyToMultiTexShader(XAction* action, XContainer* container)
{
    auto* shader = static_cast<XMultiTexShader*>(container);
    ZefResult result = VisitAll(action, shader->m_Attributes);
    if (ZefFailed(result))
        return result;
    // A part's status does not end the walk here.
    (void)action->Dispatch(shader->m_Layer1);
    (void)action->Dispatch(shader->m_Layer2);
    return S_OK;
}

ZefResult ApplyToMultiTexFont(XAction* action, XContainer* container)
{
    auto* font = static_cast<XMultiTexFont*>(container);
    ZefResult result = VisitAll(action, font->m_Attributes);
    if (ZefFailed(result))
        return result;
    return VisitAll(action, font->m_FontPages);
}

ZefResult ApplyToMultiTexFontPage(XAction* action, XContainer* container)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XMultiTexFontPage*>(container)->m_Texture);
    return S_OK;
}

ZefResult ApplyToTextureMap(XAction* action, XContainer* container)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XTextureMap*>(container)->m_Texture);
    return S_OK;
}

ZefResult ApplyToTextureStage(XAction* action, XContainer* container)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XTextureStage*>(container)->m_TextureGen);
    return S_OK;
}

ZefResult ApplyToMultiTextureStage(XAction* action, XContainer* container)
{
    VisitEach(action, static_cast<XMultiTextureStage*>(container)->m_TextureStages);
    return S_OK;
}

ZefResult ApplyToMultiTexCoordSet(XAction* action, XContainer* container)
{
    VisitEach(action, static_cast<XMultiTexCoordSet*>(container)->m_TexCoordSets);
    return S_OK;
}

ZefResult ApplyToExternalReference(XAction* action, XContainer* container)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XExternalReference*>(container)->GetResolvedTarget());
    return S_OK;
}

ZefResult ApplyToContainerSelector(XAction* action, XContainer* container)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XContainerSelector*>(container)->GetCurrent());
    return S_OK;
}

const XActionMethodRow kSceneDataRows[] = {
    {&XSimpleShader::kClassGuid, &ApplyToSimpleShader, kActionModeExact, 0},
    {&XMultiShader::kClassGuid, &ApplyToMultiShader, kActionModeExact, 0},
    {&XEnvironmentMapShader::kClassGuid, &ApplyToEnvironmentMapShader, kActionModeExact, 0},
    {&XMultiTexShader::kClassGuid, &ApplyToMultiTexShader, kActionModeExact, 0},
    {&XMultiTexFont::kClassGuid, &ApplyToMultiTexFont, kActionModeExact, 0},
    {&XMultiTexFontPage::kClassGuid, &ApplyToMultiTexFontPage, kActionModeExact, 0},
    {&XTextureMap::kClassGuid, &ApplyToTextureMap, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XSceneDataTraversal::ApplyToGeoSet, kActionModeExact, 0},
    {&XIndexedGeoSet::kClassGuid, &XSceneDataTraversal::ApplyToIndexedGeoSet, kActionModeExact, 0},
    {&XMultiTextureStage::kClassGuid, &ApplyToMultiTextureStage, kActionModeExact, 0},
    {&XTextureStage::kClassGuid, &ApplyToTextureStage, kActionModeExact, 0},
    {&XMultiTexCoordSet::kClassGuid, &ApplyToMultiTexCoordSet, kActionModeExact, 0},
    {&XExternalReference::kClassGuid, &ApplyToExternalReference, kActionModeExact, 0},
    {&XContainerSelector::kClassGuid, &ApplyToContainerSelector, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_MORE_METHODS(XAction, gSceneDataMethods, kSceneDataRows)

const XActionMethodTable& XSceneDataTraversal::GetMethods()
{
    return gSceneDataMethods;
}

ZefResult XSceneDataTraversal::ApplyToGeoSet(XAction* action, XContainer* container)
{
    auto* set = static_cast<XGeoSet*>(container);
    // A part's status does not end the walk here.
    (void)action->Dispatch(set->m_CoordSet);
    (void)action->Dispatch(set->m_ColorSet);
    (void)action->Dispatch(set->m_NormalSet);
    (void)action->Dispatch(set->m_TexCoordSet);
    (void)action->Dispatch(set->m_WeightSet);
    return S_OK;
}

ZefResult XSceneDataTraversal::ApplyToIndexedGeoSet(XAction* action, XContainer* container)
{
    auto* set = static_cast<XIndexedGeoSet*>(container);
    if (set->m_IndexSet == nullptr)
        return S_OK;
    ZefResult result = action->Dispatch(set->m_IndexSet);
    if (ZefFailed(result))
        return result;
    return ApplyToGeoSet(action, container);
}

ZefResult XSceneDataTraversal::VisitSelectedChild(XAction* action, XContainer* core)
{
    return action->VisitCurrentGroupChild(static_cast<XChildSelector*>(core)->m_SelectedChild);
}
