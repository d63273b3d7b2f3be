/*
 * Holds the state of one line of text and passes changes on to a text instance while there is one.
 * Create hands the new instance only the alignment and the visibility, so text, place, colours,
 * shadow and animation have to be set after it to be drawn. MeasureText stands apart: it asks the
 * font's descriptor and needs no line.
 */
#include "code/brantle/hud/HudTextLine.h"

#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

namespace {

constexpr const char* kHudTextFont = "FE.Font";

} // namespace

bool HudTextLine::Create(uint8_t bin)
{
    m_Instance.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return false;
    ZefPtr<XGraphicalInstanceCore> made;
    if (ZefFailed(resources->CreateInstance(kHudTextFont, made.Put(), bin, false)) || !made ||
        made->GetKind() != kResourceKindText)
        return false;
    // The kind check above is what makes this downcast valid.
    m_Instance = ZefPtr<XTextInstance>(static_cast<XTextInstance*>(made.Get()));
    (void)m_Instance->SetAlignment(XTextInstance::kAlignBelow | m_Across); // centred across unless told otherwise
    (void)m_Instance->SetVisible(m_Visible);
    return true;
}

void HudTextLine::EndAtPosition()
{
    // Kept in the member as well, so a call before Create still counts when Create sets the
    // alignment.
    m_Across = XTextInstance::kAlignEnd;
    if (m_Instance)
        (void)m_Instance->SetAlignment(XTextInstance::kAlignBelow | m_Across);
}

void HudTextLine::Release()
{
    m_Instance.Reset();
}

void HudTextLine::SetText(const std::string& text)
{
    // An unchanged text stops here, so a panel may set it on every update without touching the
    // instance.
    if (text == m_Text)
        return;
    m_Text = text;
    if (m_Instance)
        (void)m_Instance->SetText(text.c_str()); // a text the font cannot show keeps the old one
}

void HudTextLine::Place(float x, float y, float scale)
{
    PlaceSqueezed(x, y, scale, scale);
}

void HudTextLine::PlaceSqueezed(float x, float y, float xScale, float scale)
{
    // Anything beyond a slide off the 640 x 480 screen stays there rather than flying off.
    auto held = [](float v, float limit) { return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f; };
    // A size that is not a positive finite number becomes 0, and 200 is the most: -3 gives 0 and
    // 500 gives 200.
    auto size = [](float v) { return std::isfinite(v) && v > 0.0f ? std::fmin(v, 200.0f) : 0.0f; };
    m_Scale = size(scale);
    m_XScale = size(xScale);
    m_X = held(x, kHudReachX);
    m_Y = held(y, kHudReachY);
    if (m_Instance) {
        (void)m_Instance->SetPosition(m_X, m_Y, 0.0f, false); // a live instance takes it
        (void)m_Instance->SetScale(m_XScale, m_Scale, 1.0f, false);
    }
}

void HudTextLine::SetColours(const Color4ub& top, const Color4ub& bottom)
{
    // The two colours are not remembered, so a call without an instance leaves no trace.
    if (!m_Instance)
        return;
    const ZefColor4ub a{top.r, top.g, top.b, top.a}, b{bottom.r, bottom.g, bottom.b, bottom.a};
    (void)m_Instance->SetGradientColors(&a, &b); // colours on a live text always take
}

void HudTextLine::SetShadowColour(const Color4ub& colour)
{
    // Stored before the instance test, so the getters report the shadow without a display too.
    m_Shadow = colour;
    m_HasShadow = true;
    if (!m_Instance)
        return;
    (void)m_Instance->SetShadowMode(true); // a live text always lays itself out again
    (void)m_Instance->SetShadowColor(ZefColor4ub{colour.r, colour.g, colour.b, colour.a});
}

void HudTextLine::SetAnimation(const char* resource)
{
    // Null is stored as an empty name, which PlayAnimation takes to mean that there is nothing to
    // play on.
    m_Animation = resource != nullptr ? resource : "";
    if (m_Instance)
        (void)m_Instance->SetAnimation(m_Animation.c_str()); // without the resource the letters stand still
}

void HudTextLine::PlayAnimation(const std::string& tracks, float speed)
{
    // The tracks are recorded even if nothing plays; playing needs an instance, an animation
    // resource and a non-empty list.
    m_Tracks = tracks;
    if (m_Instance && !m_Animation.empty() && !tracks.empty())
        (void)m_Instance->PlayAnimation(tracks.c_str(), speed, 0, 0); // a clip the library lacks is logged
}

void HudTextLine::SetVisible(bool visible)
{
    if (visible == m_Visible)
        return;
    m_Visible = visible;
    if (m_Instance)
        (void)m_Instance->SetVisible(visible);
}

float HudTextLine::MeasureText(const char* text)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(kHudTextFont) : nullptr;
    // The kind has to be checked before the casts below, which go down through
    // XBaseResourceDescriptor to the text descriptor.
    if (found == nullptr || found->GetKind() != kResourceKindText || text == nullptr)
        return 0.0f;
    return static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))->GetTextWidth(text);
}
