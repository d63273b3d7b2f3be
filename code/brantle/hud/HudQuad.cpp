/*
 * Keeps a rectangle's place, size, colour, frame and visibility in plain members and mirrors them
 * onto a bitmap instance while one is held. The setters store first and touch the instance second,
 * so they also work before Create, after Release or with no display. Create replays the stored
 * state onto the new instance.
 */
#include "code/brantle/hud/HudQuad.h"

#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

namespace {

// Screen units stay inside a little more than the HUD layer, and sizes stay positive.
float HudQuadHeld(float v, float limit)
{
    // Not-a-number and infinite values become 0; others are clamped, so 1000 against a limit of
    // 800 gives 800.
    return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f;
}

} // namespace

bool HudQuad::Create(uint8_t bin, const char* picture)
{
    m_Instance.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    if (resources == nullptr || picture == nullptr ||
        ZefFailed(resources->CreateInstance(picture, made.Put(), bin, false)) || !made ||
        made->GetKind() != kResourceKindBitmap)
        return false;
    // The kind check above is what the casts to XBitmapInstance in SetColour and SetFrame rely on.
    m_Instance = made;
    (void)m_Instance->SetVisible(m_Visible);
    SetColour(m_Colour);
    SetFrame(m_Frame);
    Place(m_X, m_Y, m_Width, m_Height);
    return true;
}

void HudQuad::Release()
{
    m_Instance.Reset();
}

void HudQuad::Place(float x, float y, float width, float height)
{
    m_X = HudQuadHeld(x, kHudReachX);
    m_Y = HudQuadHeld(y, kHudReachY);
    // A negative size turns positive. A size of 0 is stored as 0, though the scale below uses at
    // least 0.01; a width of 640 gives scale 320.
    m_Width = std::fabs(HudQuadHeld(width, 800.0f));
    m_Height = std::fabs(HudQuadHeld(height, 640.0f));
    if (!m_Instance)
        return;
    // The picture spans 2 x 2 units at scale 1.
    (void)m_Instance->SetScale(std::fmax(m_Width, 0.01f) / 2.0f, std::fmax(m_Height, 0.01f) / 2.0f, 1.0f, false);
    (void)m_Instance->SetPosition(m_X, m_Y, 0.0f, false);
}

void HudQuad::SetColour(const Color4ub& colour)
{
    m_Colour = colour;
    if (m_Instance)
        (void)static_cast<XBitmapInstance*>(m_Instance.Get())->SetColor({colour.r, colour.g, colour.b, colour.a});
}

void HudQuad::SetVisible(bool visible)
{
    m_Visible = visible;
    if (m_Instance)
        (void)m_Instance->SetVisible(visible);
}

void HudQuad::SetFrame(uint8_t frame)
{
    m_Frame = frame;
    if (m_Instance)
        (void)static_cast<XBitmapInstance*>(m_Instance.Get())->SetFrame(frame); // a frame past the last is refused
}
