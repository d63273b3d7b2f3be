/*
 * Builds the render attributes that sprite fonts have in common and puts them on a font according
 * to its flags. The first acquire of a family makes its whole set, later ones only raise the user
 * count, and the last release deletes it. Bitmaps and sprite sets each have their own set and
 * count. The attribute values are written once, while the set is made, and after that are only
 * handed out.
 */
#include "engine/resources/descriptors/ZefSpriteAttributes.h"

#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XColorWriteMask.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XShape.h"

namespace {

ZefSpriteAttributes* s_Sets[ZefSpriteAttributes::kFamilyCount] = {};

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

} // namespace

// Each non-null result must be paired with one Release of the same family. A null result added no
// user, so it must not be released.
ZefSpriteAttributes* ZefSpriteAttributes::Acquire(Family family)
{
    // A reference to the table slot, so the assignments below change the table itself.
    ZefSpriteAttributes*& set = s_Sets[family];
    if (set == nullptr) {
        set = new ZefSpriteAttributes();
        // A failure may leave the set half filled; deleting it and clearing the slot lets the next
        // call start afresh.
        if (!set->Make()) {
            delete set;
            set = nullptr;
            return nullptr;
        }
    }
    ++set->m_Users;
    return set;
}

void ZefSpriteAttributes::Release(Family family)
{
    ZefSpriteAttributes*& set = s_Sets[family];
    if (set != nullptr && --set->m_Users == 0) {
        delete set;
        set = nullptr;
    }
}

bool ZefSpriteAttributes::Make()
{
    // Index 0 holds the state for a clear flag and index 1 for a set one, which is how ApplyFlags
    // picks them.
    for (int on = 0; on < 2; ++on) {
        ZefPtr<XDepthTest> depth = New<XDepthTest>();
        ZefPtr<XZBufferWriteEnable> writes = New<XZBufferWriteEnable>();
        ZefPtr<XBlendModeGL> blend = New<XBlendModeGL>();
        if (!depth || !writes || !blend)
            return false;
        // The test stays enabled in both states; the flag only switches the compare function.
        depth->m_CompareFunction = on ? 3 : 7;
        depth->m_Enable = true;
        writes->m_Enable = on != 0;
        blend->m_SourceFactor = 6;
        blend->m_DestFactor = on ? 1 : 7;
        m_DepthTest[on] = depth.Get();
        m_DepthWrites[on] = writes.Get();
        m_Blend[on] = blend.Get();
    }
    ZefPtr<XLightingEnable> lighting = New<XLightingEnable>();
    ZefPtr<XAlphaTest> alpha = New<XAlphaTest>();
    ZefPtr<XCullFace> cull = New<XCullFace>();
    m_UpdateTransparency = static_cast<XUpdateTransparencyAction*>(XUpdateTransparencyAction::sClass.CreateInstance());
    m_InitTransparency = static_cast<XInitTransparencyAction*>(XInitTransparencyAction::sClass.CreateInstance());
    if (!lighting || !alpha || !cull || !m_UpdateTransparency || !m_InitTransparency)
        return false;
    lighting->m_Enable = false;
    alpha->m_CompareFunction = 4;
    alpha->m_Enable = true;
    alpha->m_RefValue = 0.0f;
    cull->m_CullMode = 0;
    m_Lighting = lighting.Get();
    m_AlphaTest = alpha.Get();
    m_CullFace = cull.Get();

    ZefPtr<XColorWriteMask> noColour = New<XColorWriteMask>();
    ZefPtr<XBlendModeGL> noBlend = New<XBlendModeGL>();
    ZefPtr<XAlphaTest> noAlphaTest = New<XAlphaTest>();
    if (!noColour || !noBlend || !noAlphaTest)
        return false;
    noColour->SetAll(false);
    // Source times one plus destination times zero simply overwrites, which equals no blending.
    noBlend->m_SourceFactor = kBlendFactorOne;
    noBlend->m_DestFactor = kBlendFactorZero;
    noAlphaTest->m_Enable = false;
    m_NoColourWrites = noColour.Get();
    m_NoBlend = noBlend.Get();
    m_NoAlphaTest = noAlphaTest.Get();
    return true;
}

void ZefSpriteAttributes::AddFixedAttributes(XTexFont* font) const
{
    ZefPutAttribute(font->m_Attributes, m_Lighting.Get());
    ZefPutAttribute(font->m_Attributes, m_AlphaTest.Get());
    ZefPutAttribute(font->m_Attributes, m_CullFace.Get());
}

// With flags 0x0012 the font gets compare function 3, depth writes off and destination factor 1.
void ZefSpriteAttributes::ApplyFlags(XTexFont* font, uint16_t flags) const
{
    ZefPutAttribute(font->m_Attributes, m_DepthTest[(flags & kBitmapDepthTest) ? 1 : 0].Get());
    ZefPutAttribute(font->m_Attributes, m_DepthWrites[(flags & kBitmapDepthWrites) ? 1 : 0].Get());
    // The depth-only bit wins over the additive one: with 0x0110 the additive blend is never put
    // on.
    if (!(flags & kBitmapDepthOnly)) {
        ZefPutAttribute(font->m_Attributes, m_Blend[(flags & kBitmapAdditive) ? 1 : 0].Get());
        return;
    }
    // Nothing of the picture is drawn, so nothing of it is read or mixed either: the fragments
    // only carry their depth, which is what makes the quad cheap.
    ZefPutAttribute(font->m_Attributes, m_NoBlend.Get());
    // This takes the place of the alpha test from AddFixedAttributes, so that call has to come
    // first or it would put the enabled test back.
    ZefPutAttribute(font->m_Attributes, m_NoAlphaTest.Get());
    ZefPutAttribute(font->m_Attributes, m_NoColourWrites.Get());
    // Empty slots and stages already off are skipped, so only a stage that really changes is
    // marked modified.
    for (uint32_t i = 0; i < font->m_TextureStages.GetCount(); ++i)
        if (XTextureStage* stage = font->m_TextureStages[i]; stage != nullptr && stage->m_Enable) {
            stage->m_Enable = false;
            ZefMarkModified(stage);
        }
}

// The init action runs even when the update fails, and the caller is not told of either failure.
void ZefSpriteAttributes::ApplyTransparency(XShape* shape) const
{
    // A transparency mark it cannot set leaves the shape as it was.
    (void)m_UpdateTransparency->Apply(shape);
    (void)m_InitTransparency->Apply(shape);
}
