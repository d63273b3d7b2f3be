/*
 * Resolves a title's text from a named data value and computes where the text and its underline
 * go. SetDescription keeps the typed descriptor that the other methods read, so it has to come
 * before Initialise, whose text GetWobbleClips checks in turn. Layout changes no state and gives
 * positions relative to the item.
 */
#include "code/brantle/frontend/ZNFE_TitleControlEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"

#include <cstring>

bool ZNFE_TitleControlEntity::IsA(const char* className) const
{
    if (className != nullptr &&
        (std::strcmp(className, "ZNFE_TitleControlEntity") == 0 || std::strcmp(className, "ZNFE_BaseGfxItem") == 0))
        return true;
    return ZNFE_BaseItem::IsA(className);
}

void ZNFE_TitleControlEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // The class check is what makes the cast valid; a descriptor of another class leaves m_Title
    // null, and the title then has no text and a zero layout.
    const bool isTitle = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_TitleControlDesc::sClass);
    m_Title = isTitle ? static_cast<ZNFE_TitleControlDesc*>(descriptor) : nullptr;
    ZNFE_BaseItem::SetDescription(descriptor);
}

void ZNFE_TitleControlEntity::Initialise()
{
    m_Text.clear();
    if (m_Title == nullptr || m_Title->m_TextResourceID.IsEmpty())
        return;
    const char* name = m_Title->m_TextResourceID.c_str();
    DataResourceKind kind = kDRK_Undefined;
    const char* value = nullptr;
    // The kind is checked before reading, so a value that is not a string also ends up as
    // ">name<".
    if (ZNGetDataType(name, &kind) == S_OK && kind == kDRK_String && ZNGetDataString(name, &value) == S_OK &&
        value != nullptr)
        m_Text = ZNFE_ExpandText(value, true);
    else
        m_Text = std::string(">") + name + "<";
}

const char* ZNFE_TitleControlEntity::GetWobbleClips() const
{
    if (m_Title == nullptr || m_Text.empty() || m_Title->m_TextAnim == kTA_None)
        return "";
    return ZNFE_GetTextAnimName(uint32_t(m_Title->m_TextAnim));
}

uint32_t ZNFE_TitleControlEntity::GetWobbleSeed() const
{
    return m_Title != nullptr ? m_Title->m_TextAnimSeed : 0u;
}

ZNFE_TitleLayout ZNFE_TitleControlEntity::Layout(float textWidth, float largest) const
{
    ZNFE_TitleLayout layout;
    if (m_Title == nullptr)
        return layout;
    const float px = m_Title->m_Position.x;
    const float sx = m_Title->m_Scale.x;
    const float sy = m_Title->m_Scale.y;
    layout.Size = ZNFE_FitFontSize(textWidth, 2.0f * sx, largest);
    const float rendered = textWidth * layout.Size;
    // The underline spans from the screen's left edge to 15 past the text's end.
    const float end = px - sx + rendered + 15.0f;
    // With px = 0, sx = 200 and rendered = 100, end is -85 and half is 132.5. The centre is then
    // -217.5, and the line runs from -350 to -85.
    const float half = (end - kScreenLeft) / 2.0f;
    layout.UnderlineScale[0] = half;
    layout.UnderlineScale[1] = 8.0f;
    layout.UnderlineScale[2] = 1.0f;
    layout.UnderlinePosition[0] = end - half - px;
    layout.UnderlinePosition[1] = 8.0f - sy;
    layout.TextPosition[0] = -sx;
    layout.TextPosition[1] = 15.0f - sy;
    return layout;
}
