#include "code/brantle/hud/WindMeterEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(WindMeterEntity, Entity)

namespace {

constexpr uint8_t kWindDigitBins[3] = {30, 31, 32};
constexpr int32_t kWindBlankFrame = 13;

// The world camera's right axis in the world (its inverse view's first row); +x without a camera.
void WindMeterCameraRight(float* x, float* z)
{
    *x = 1.0f;
    *z = 0.0f;
    XUnknown* held = GetWorldCamera();
    if (held == nullptr)
        return;
    const XMatrix4& inverse = static_cast<XCamera*>(static_cast<ZefObjectBase*>(held))->GetInverseViewMatrix();
    *x = inverse.At(0, 0);
    *z = inverse.At(0, 2);
}

ZefPtr<XGraphicalInstanceCore> WindMeterInstance(const char* name, uint8_t bin, uint32_t kind)
{
    ZefPtr<XGraphicalInstanceCore> made;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || ZefFailed(resources->CreateInstance(name, made.Put(), bin, false)) || !made ||
        made->GetKind() != kind)
        made.Reset(); // without a display or the resource that piece is left out
    return made;
}

// A turn read from the bank: radians, held to a few turns either way.
XVector3 WindMeterTurn(const char* name, const XVector3& fallback)
{
    XVector3 v = fallback;
    if (ZefFailed(ZNGetDataVector(name, &v)))
        return fallback;
    for (float* c : {&v.x, &v.y, &v.z})
        *c = std::isfinite(*c) ? std::fmax(-20.0f, std::fmin(20.0f, *c)) : 0.0f;
    return v;
}

} // namespace

ZefResult WindMeterEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Sound != 0)
            sounds->ReleaseSound(m_Sound);
        m_Sound = 0;
        m_ClockHide.Reset();
        m_ClockDisplay.Reset();
        for (ZefPtr<XGraphicalInstanceCore>& digit : m_DigitPictures)
            digit.Reset();
        if (m_Pivot && m_Pointer)
            (void)m_Pivot->DetachChild(m_Pointer.Get());
        m_Pointer.Reset();
        m_Pivot.Reset();
        m_Backing.Reset();
    }
    return Entity::HandleMessage(message);
}

void WindMeterEntity::Initialise()
{
    // The meter stays while the weapon panel or its help is open.
    m_Panel.Attach("Wind");
    m_Panel.SetPriority(kHPC_WeaponPanelOpen, 0);
    m_Panel.SetPriority(kHPC_WeaponHelpOpen, 0);
    m_TextScale = HudPositiveFloat("HUD.Wind.SpeedScale", m_TextScale, 60.0f);
    m_TextOrigin = HudScreenVector("HUD.Wind.TextOffset", m_TextOrigin);
    CreatePointer();
    m_Place = HudScreenVector("HUD.Wind.OnScreenPos", m_Place);
    m_Panel.SetSlideFromPlace(m_Place.x);
    // Nothing sends these yet; the meter takes part in them as the clock does.
    for (auto [name, holder] : {std::pair{"Clock.Hide", &m_ClockHide}, std::pair{"Clock.Display", &m_ClockDisplay}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder();
    // The wind's sound loops quietly from the start and swells with the wind.
    if (ZNGameSounds* sounds = ZNGetGameSounds()) { // none with sound off
        m_Sound = sounds->PlaySound("Wind");
        if (m_Sound != 0) {
            m_SoundRate = sounds->GetUserValue(m_Sound); // the sound's own base rate
            sounds->SetVolume(m_Sound, m_SoundVolume);
        }
    }
    CreateDigits();
    RefreshStrength();
    PrintFigure();
    Show(false); // hidden until the panel's first update
}

void WindMeterEntity::CreatePointer()
{
    // The pointer turns about the upright of a pivot tilted towards the viewer, so that the way
    // the wind blows into or out of the screen shows as up or down.
    m_Pivot = WindMeterInstance("NULL", kDefaultSceneBin, kResourceKindNull);
    m_Pointer = WindMeterInstance("HUD.WindPointer", kDefaultSceneBin, kResourceKindMesh);
    m_Backing = WindMeterInstance("HUD.WindBacking", kDefaultSceneBin, kResourceKindMesh);
    if (m_Pivot) {
        const XVector3 tilt = WindMeterTurn("HUD.Wind.ArrowOrien", {0.9f, 0.0f, 0.0f});
        (void)m_Pivot->SetRotation(tilt.x, tilt.y, tilt.z, false);
    }
    if (m_Pointer) {
        const float s = HudPositiveFloat("HUD.Wind.Scale", 12.0f, 200.0f);
        (void)m_Pointer->SetScale(s, s, s, false);
        if (m_Pivot && ZefFailed(m_Pivot->AttachChild(m_Pointer.Get(), nullptr)))
            m_Pivot.Reset(); // the pointer then stands untilted at the meter's place
    }
    if (m_Backing) {
        const float s = HudPositiveFloat("HUD.Wind.BackScale", 14.0f, 200.0f);
        (void)m_Backing->SetScale(s, s, s, false);
    }
}

void WindMeterEntity::CreateDigits()
{
    for (size_t i = 0; i < m_DigitPictures.size(); ++i) {
        m_DigitPictures[i] = WindMeterInstance("HUD.Font", kWindDigitBins[i], kResourceKindBitmap);
        if (!m_DigitPictures[i])
            continue;
        (void)static_cast<XBitmapInstance*>(m_DigitPictures[i].Get())->SetFrame(uint8_t(kWindBlankFrame));
        // Tilted a little, each its own way.
        (void)m_DigitPictures[i]->SetRotation(0.0f, 0.0f, 0.1f - 0.1f * float(i), false);
    }
}

void WindMeterEntity::RefreshStrength()
{
    const WindFigure figure = WindFigureFor(ZNDataFloatOr("Wind.Speed", 0.0f), ZNDataFloatOr("Wind.MaxSpeed", 1.0f));
    if (std::fabs(figure.strength - m_Strength) > 0.01f) {
        m_Strength = figure.strength;
        PrintFigure();
    }
    m_Strength = figure.strength;
}

void WindMeterEntity::PrintFigure()
{
    const WindFigure figure = WindFigureFor(ZNDataFloatOr("Wind.Speed", 0.0f), ZNDataFloatOr("Wind.MaxSpeed", 1.0f));
    m_Digits = WindDigitsFor(figure, m_TextScale, m_TextOrigin);
    for (size_t i = 0; i < m_DigitPictures.size(); ++i) {
        XGraphicalInstanceCore* picture = m_DigitPictures[i].Get();
        if (picture == nullptr)
            continue;
        const WindDigit& d = m_Digits[i];
        // The figure's frames come from a clamped strength, so they are always within the font.
        (void)static_cast<XBitmapInstance*>(picture)->SetFrame(uint8_t(d.frame));
        (void)picture->SetPosition(PanelPlace().x + d.position.x, PanelPlace().y + d.position.y, d.position.z, false);
        (void)picture->SetScale(d.scale.x, d.scale.y, d.scale.z, false);
    }
}

void WindMeterEntity::Show(bool shown)
{
    m_Shown = shown;
    for (XGraphicalInstanceCore* piece : {m_Pointer.Get(), m_Backing.Get(), m_DigitPictures[0].Get(),
                                          m_DigitPictures[1].Get(), m_DigitPictures[2].Get()})
        if (piece != nullptr)
            (void)piece->SetVisible(shown);
}

int32_t WindMeterEntity::WindSoundRate(int32_t base, float strength, int32_t previous)
{
    const float s = std::isfinite(strength) ? std::fmax(0.0f, std::fmin(1.0f, strength)) : 0.0f;
    const double target = std::trunc((double(s) + 0.5) * double(base));
    const double rate = std::trunc(0.05 * target + 0.95 * double(previous));
    const double held = std::fmax(-2147483647.0, std::fmin(2147483647.0, rate));
    return held == 0.0 ? 1 : int32_t(held);
}

int32_t WindMeterEntity::Update(uint32_t timeMs)
{
    m_Panel.Update(timeMs);
    RefreshStrength();
    float rightX = 1.0f, rightZ = 0.0f;
    WindMeterCameraRight(&rightX, &rightZ);
    m_PointerTurn = WindPointerTurn(ZNDataFloatOr("Wind.Direction", 0.0f), rightX, rightZ, m_Place.x);
    if (m_Pointer)
        (void)m_Pointer->SetRotation(0.0f, m_PointerTurn, 0.0f, false);
    const XVector3 arrow = PanelPlace() + HudScreenVector("HUD.Wind.ArrowOffset", {0.0f, 0.0f, 0.0f});
    if (m_Pivot)
        (void)m_Pivot->SetPosition(arrow.x, arrow.y, arrow.z, false);
    else if (m_Pointer)
        (void)m_Pointer->SetPosition(arrow.x, arrow.y, arrow.z, false);
    if (m_Backing)
        (void)m_Backing->SetPosition(PanelPlace().x, PanelPlace().y, PanelPlace().z, false);
    m_SoundVolume = 0.95f * m_SoundVolume + 0.05f * m_Strength * m_Strength;
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Sound != 0) {
        // The pitch eases towards the base rate scaled by half to one and a half with the strength.
        m_SoundRate = WindSoundRate(sounds->GetUserValue(m_Sound), m_Strength, m_SoundRate);
        sounds->SetPitchRate(m_Sound, m_SoundRate);
        sounds->SetVolume(m_Sound, m_SoundVolume);
    }
    PrintFigure();
    Show(m_Panel.IsVisible());
    return 0;
}
