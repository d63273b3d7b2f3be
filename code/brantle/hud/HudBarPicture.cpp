/*
 * Makes a bitmap instance in the colour asked for and moves it about the HUD. Each setter stores
 * its values before it touches m_Instance, so the getters answer with no instance, and Create
 * gives a new instance the stored colour and visibility, though not its place.
 */
#include "code/brantle/hud/HudBarPicture.h"

#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

namespace {

float HudBarHeld(float v, float limit)
{
    return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f;
}

} // namespace

bool HudBarPicture::Create(uint8_t bin, const Color4ub& colour, const char* picture)
{
    m_Instance.Reset();
    m_Colour = colour;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    // The kind is checked before the instance is kept, because SetColour casts it to
    // XBitmapInstance. A failure leaves m_Instance empty.
    if (resources == nullptr || ZefFailed(resources->CreateInstance(picture, made.Put(), bin, false)) || !made ||
        made->GetKind() != kResourceKindBitmap)
        return false;
    m_Instance = made;
    SetColour(colour);
    (void)m_Instance->SetVisible(m_Visible);
    return true;
}

void HudBarPicture::Release()
{
    m_Instance.Reset();
}

void HudBarPicture::SetColour(const Color4ub& colour)
{
    m_Colour = colour;
    if (m_Instance)
        (void)static_cast<XBitmapInstance*>(m_Instance.Get())->SetColor({colour.r, colour.g, colour.b, colour.a});
}

void HudBarPicture::Place(float x, float y, float width, float height, float angle)
{
    // Kept within a slide of the 640 x 480 screen and never inside out; the picture spans 2 x 2
    // units at scale 1.
    m_X = HudBarHeld(x, kHudReachX);
    m_Y = HudBarHeld(y, kHudReachY);
    // m_Width and m_Height may be 0, yet the instance gets at least 0.01: a width of 0 becomes a
    // scale of 0.005, and 100 becomes 50.
    m_Width = std::fmax(0.0f, HudBarHeld(width, 1280.0f));
    m_Height = std::fmax(0.0f, HudBarHeld(height, 960.0f));
    m_Angle = HudBarHeld(angle, 100.0f);
    if (!m_Instance)
        return;
    (void)m_Instance->SetPosition(m_X, m_Y, 0.0f, false);
    (void)m_Instance->SetRotation(0.0f, 0.0f, m_Angle, false);
    (void)m_Instance->SetScale(std::fmax(m_Width, 0.01f) / 2.0f, std::fmax(m_Height, 0.01f) / 2.0f, 1.0f, false);
}

void HudBarPicture::SetVisible(bool visible)
{
    m_Visible = visible;
    if (m_Instance)
        (void)m_Instance->SetVisible(visible);
}
