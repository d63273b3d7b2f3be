/*
 * Gives a copied shape its own clone of the template's texture font, then separates the clone's
 * coordinate and size tables from any block they share. The template is only read.
 */
#include "engine/resources/instances/ZefTemplateShapes.h"

#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/graph/XShape.h"

#include <vector>

namespace {

// Gives the array a block of its own holding the same values.
void MakePrivate(MFieldArray<ZefVec2f>& array)
{
    const uint32_t count = array.GetCount();
    if (count == 0)
        return;
    // The values are saved first, so the refill does not depend on what Edit leaves in the block.
    const std::vector<ZefVec2f> values(array.GetData(), array.GetData() + count);
    if (ZefVec2f* own = array.Edit(count))
        for (uint32_t i = 0; i < count; ++i)
            own[i] = values[i];
}

} // namespace

ZefResult ZefGivePrivateFont(XShape* copy, const XShape* templateShape)
{
    XContainer* shader = templateShape->m_Shader;
    if (shader == nullptr || !shader->GetClass()->IsDerivedFrom(&XTexFont::sClass))
        return S_OK;
    ZefPtr<XTexFont> font(static_cast<XTexFont*>(XContainer::Clone(shader)));
    if (!font)
        return E_OUTOFMEMORY;
    MakePrivate(font->m_CharCoords);
    MakePrivate(font->m_CharSizes);
    copy->SetShader(font.Get());
    return S_OK;
}
