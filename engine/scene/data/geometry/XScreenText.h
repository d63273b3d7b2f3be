#pragma once
// XScreenText: screen-space strings. Text[i] is drawn at Position[i] (pixels from the top left
// of the viewport, y downwards) in cells of FontSize[i] pixels, colour Color[i], with Font.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/shaders/XTexFont.h"

class XScreenText : public XGeometry
{
    ZEF_DECLARE_CLASS(XScreenText, XGeometry, "{e6fda4dd-ab56-4539-9528-900f611fcbc5}")
public:
    ~XScreenText() override;

    // Colour, size and position exist for every string.
    ZefResult CheckCounts() const;
    ZefResult Read(XObjectInputStream* stream) override;

    // Appends one line (text, position, cell size, colour) and returns its index, the old line
    // count; -1 when there is no screen text or the arrays cannot grow. Lines are counted by
    // Text, so the four arrays come out the same length.
    static int32_t AddLine(XScreenText* screen, const char* text, ZefVec2f position, uint16_t size, ZefColor4f colour);
    // Removes every line.
    static void Clear(XScreenText* screen);

    XTexFont* m_Font = nullptr;
    MFieldArray<XString> m_Text;
    MFieldArray<ZefColor4f> m_Color;
    MFieldArray<uint16_t> m_FontSize;
    MFieldArray<ZefVec2f> m_Position;

    void SetFont(XTexFont* object) { ZefReplaceRef(m_Font, object); }
};
