#pragma once
// XDebugTextOverlay: the on-screen debug text. Text written to its stream during a frame is cut
// into lines and drawn in window pixels at the end of the frame, then forgotten; the font is an
// image of 16 x 16-pixel glyph cells loaded by name through the resource manager.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <cstdint>
#include <memory>

class XMemoryStream;
class XOglDrawAction;
class XScreenText;
class XShape;
class XTextStream;

class XDebugTextOverlay
{
public:
    XDebugTextOverlay();
    ~XDebugTextOverlay();
    XDebugTextOverlay(const XDebugTextOverlay&) = delete;
    XDebugTextOverlay& operator=(const XDebugTextOverlay&) = delete;

    // Builds the shape; a font that cannot be loaded leaves the text invisible (S_OK still).
    ZefResult Create(const char* fontName);
    XTextStream* GetTextStream() const { return m_textStream.get(); }
    void Write(const char* text);
    // Draws what was written since the last frame, then empties the stream.
    void Draw(XOglDrawAction* drawAction);
    // Discards what was written, unseen.
    void Clear();
    XShape* GetShape() const { return m_shape.Get(); }

private:
    ZefPtr<XShape> m_shape;
    ZefPtr<XScreenText> m_textHolder;
    XScreenText* m_text = nullptr;     // the shape's geometry once the font is there
    XMemoryStream* m_stream = nullptr; // held
    std::unique_ptr<XTextStream> m_textStream;
    float m_x = 0.0f;
    float m_y = 0.0f;
    ZefColor4f m_colour = {1.0f, 0.0f, 0.5f, 0.5f};
    uint16_t m_lineHeight = 12;
};
