#include "engine/render/manager/XDebugTextOverlay.h"

#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/resources/XResourceManager.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/graph/XShape.h"

#include <cstring>
#include <string>

namespace {
void MarkAttribute(XAttribute* attribute)
{
    attribute->SetInternalFlags(uint8_t(attribute->GetInternalFlags() | 0x01 | 0x02));
}
} // namespace

XDebugTextOverlay::XDebugTextOverlay() = default;

XDebugTextOverlay::~XDebugTextOverlay()
{
    m_textStream.reset();
    if (m_stream != nullptr)
        m_stream->Release();
}

ZefResult XDebugTextOverlay::Create(const char* fontName)
{
    m_stream = XMemoryStream::Create();
    if (m_stream == nullptr)
        return E_OUTOFMEMORY;
    m_stream->AddRef();
    // One block kept for the whole run: the text of a frame never allocates.
    // A memory stream below its limit.
    (void)m_stream->SetSize(2048);
    (void)m_stream->SetSize(0);
    m_textStream = std::make_unique<XTextStream>(m_stream);

    m_shape = ZefNewSceneObject<XShape>();
    ZefPtr<XScreenText> text(ZefNewSceneObject<XScreenText>());
    ZefPtr<XTexFont> font(ZefNewSceneObject<XTexFont>());
    if (!m_shape || !text || !font)
        return E_OUTOFMEMORY;
    m_shape->m_Name = XString("Debug Text");
    m_textHolder = text;
    m_text = text.Get();

    ZefPtr<XImage> image;
    // Without its font the overlay shows nothing; the check below says so.
    if (XResourceManager* resources = ZefGetResourceManager())
        (void)resources->GetImage(fontName, reinterpret_cast<XImage**>(image.PutVoid()));
    if (!image)
        return S_OK; // no font: the shape stays empty and the text invisible
    // The stage adds nothing to the image's own reference count but the shader keeps it.
    ZefPtr<XOglTextureMap> map(ZefNewSceneObject<XOglTextureMap>());
    map->SetTexture(image.Get());
    map->m_Enable = true;
    map->m_Blend = kOglBlendModulate;
    // Cannot fail below an array's limit.
    (void)font->m_TextureStages.Append(map.Get());

    ZefPtr<XDepthTest> depth(ZefNewSceneObject<XDepthTest>());
    depth->m_CompareFunction = kCompareFunctionLess;
    depth->m_Enable = true;
    ZefPtr<XLightingEnable> lighting(ZefNewSceneObject<XLightingEnable>());
    lighting->m_Enable = false;
    ZefPtr<XAlphaTest> alpha(ZefNewSceneObject<XAlphaTest>());
    alpha->m_CompareFunction = kCompareFunctionGreater;
    alpha->m_RefValue = 0.05f;
    alpha->m_Enable = true;
    ZefPtr<XBlendModeGL> blend(ZefNewSceneObject<XBlendModeGL>());
    blend->m_SourceFactor = kBlendFactorSrcAlpha;
    blend->m_DestFactor = kBlendFactorOneMinusSrcAlpha;
    ZefPtr<XCullFace> cull(ZefNewSceneObject<XCullFace>());
    cull->m_CullMode = kCullModeOff;
    XAttribute* attributes[] = {depth.Get(), lighting.Get(), alpha.Get(), blend.Get(), cull.Get()};
    for (XAttribute* attribute : attributes) {
        MarkAttribute(attribute);
        (void)font->m_Attributes.Append(attribute);
    }

    m_shape->SetGeometry(text.Get());
    m_shape->SetShader(font.Get());

    // Glyph k is the 16 x 16 cell k of the image, counted row by row from the top left.
    const uint32_t columns = image->m_Width / 16u;
    const uint32_t rows = image->m_Height / 16u;
    if (columns == 0 || rows == 0)
        return S_OK;
    const float du = 16.0f / float(image->m_Width);
    const float dv = 16.0f / float(image->m_Height);
    ZefVec2f* coords = font->m_CharCoords.Edit(columns * rows);
    ZefVec2f* sizes = font->m_CharSizes.Edit(columns * rows);
    uint32_t k = 0;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column, ++k) {
            coords[k] = {float(column) * du, 1.0f - float(row + 1) * dv};
            sizes[k] = {du, dv};
        }
    return S_OK;
}

void XDebugTextOverlay::Write(const char* text)
{
    // A line that does not fit in the frame's text is cut.
    if (m_stream != nullptr && text != nullptr)
        (void)m_stream->Write(text, uint32_t(std::strlen(text)), nullptr);
}

void XDebugTextOverlay::Draw(XOglDrawAction* drawAction)
{
    if (m_text == nullptr || m_stream == nullptr)
        return;
    void* buffer = nullptr;
    uint32_t capacity = 0;
    // A memory stream always has its buffer and size.
    (void)m_stream->GetBuffer(&buffer, &capacity);
    XStreamStat stat{};
    (void)m_stream->Stat(&stat);
    const size_t size = std::min<size_t>(size_t(stat.Size), capacity);
    const std::string all(static_cast<const char*>(buffer), buffer != nullptr ? size : 0);
    XScreenText::Clear(m_text);
    ZefVec2f position{m_x, m_y};
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find_first_of(std::string("\n\0", 2), start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            XScreenText::AddLine(m_text, all.substr(start, end - start).c_str(), position, m_lineHeight, m_colour);
        position.y += float(m_lineHeight);
        start = end + 1;
    }
    // An overlay that cannot be drawn is skipped for the frame.
    if (drawAction != nullptr)
        (void)drawAction->Apply(m_shape.Get());
    Clear();
}

void XDebugTextOverlay::Clear()
{
    if (m_text != nullptr)
        XScreenText::Clear(m_text);
    if (m_stream != nullptr) {
        // Emptying a memory stream cannot fail.
        (void)m_stream->SetSize(0);
        (void)m_stream->Seek(0, kZefSeekSet, nullptr);
    }
}
