/*
 * Holds lines of screen text as four parallel arrays, with Text giving the line count. Schema
 * describes the arrays and the font to the class system, and Read refuses a set whose other arrays
 * are too short. AddLine and Clear change all four arrays together, so one index keeps meaning the
 * same line in each.
 */
#include "engine/scene/data/geometry/XScreenText.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

#include <cstdint>

namespace {
const XContainerRefInfo kFontRef = {"XTexFont", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XScreenText, XGeometry, .Schema = true)

XScreenText::~XScreenText()
{
    // Replacing the font with null gives up the reference taken through SetFont.
    ZefReplaceRef(m_Font, nullptr);
}

ZefResult XScreenText::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XScreenText, m_Font, "Font", XVT_Container, 0, &kFontRef, nullptr));
    cls->AddMField(XFieldDescriptor{"Text", ZefFieldWord(ZEF_FIELD_OFFSET(XScreenText, m_Text), kFieldArray),
                                    &XVT_String, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XScreenText, m_Color), kFieldArray),
                                    &XVT_Color4f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"FontSize", ZefFieldWord(ZEF_FIELD_OFFSET(XScreenText, m_FontSize), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Position", ZefFieldWord(ZEF_FIELD_OFFSET(XScreenText, m_Position), kFieldArray),
                                    &XVT_Coord2f, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XScreenText::CheckCounts() const
{
    // An empty array is not excused here, unlike in XParticleSet: with 3 texts, 2 colours fail and
    // 4 pass.
    const uint32_t n = m_Text.GetCount();
    if (m_Color.GetCount() < n || m_FontSize.GetCount() < n || m_Position.GetCount() < n)
        return ZefReportBadSet(this, "Color, FontSize or Position is shorter than Text");
    return S_OK;
}

ZefResult XScreenText::Read(XObjectInputStream* stream)
{
    ZefResult result = XGeometry::Read(stream);
    if (ZefFailed(result))
        return result;
    result = CheckCounts();
    // A refused set holds no items, so nothing reads past its arrays.
    if (ZefFailed(result))
        m_Text.Edit(0, kMFieldFreeEmpty);
    return result;
}

int32_t XScreenText::AddLine(XScreenText* screen, const char* text, ZefVec2f position, uint16_t size, ZefColor4f colour)
{
    if (!screen)
        return -1;
    const uint32_t n = screen->m_Text.GetCount();
    // Keeps n + 1 from wrapping and the returned index within int32_t, where -1 is kept for
    // failure.
    if (n >= uint32_t(INT32_MAX))
        return -1;
    // Each array grows only if the one before it did, so a non-null colours means that all four
    // have room for line n.
    XString* texts = screen->m_Text.Edit(n + 1);
    ZefVec2f* positions = texts ? screen->m_Position.Edit(n + 1) : nullptr;
    uint16_t* sizes = positions ? screen->m_FontSize.Edit(n + 1) : nullptr;
    ZefColor4f* colours = sizes ? screen->m_Color.Edit(n + 1) : nullptr;
    if (!colours) {
        // Back to the old lines, so the arrays still agree.
        screen->m_Text.Edit(n);
        screen->m_Position.Edit(n);
        screen->m_FontSize.Edit(n);
        screen->m_Color.Edit(n);
        return -1;
    }
    // A null text becomes an empty line, which still takes an index.
    texts[n] = text ? text : "";
    positions[n] = position;
    sizes[n] = size;
    colours[n] = colour;
    return int32_t(n);
}

void XScreenText::Clear(XScreenText* screen)
{
    if (!screen)
        return;
    screen->m_Text.Edit(0);
    screen->m_Position.Edit(0);
    screen->m_FontSize.Edit(0);
    screen->m_Color.Edit(0);
}
