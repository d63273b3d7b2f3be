#include "code/brantle/hud/WindMeterEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/WindFigure.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>
#include <string>

ZEF_IMPLEMENT_CLASS(WindMeterEntity, Entity)

namespace {

constexpr uint8_t kWindMeterBin = 31;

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
        m_Figure.Release();
        m_Arrow.Release();
    }
    return Entity::HandleMessage(message);
}

void WindMeterEntity::Initialise()
{
    m_Panel.Attach();
    m_Panel.SetPriority(kHPC_WeaponPanelOpen, 0);
    m_Panel.SetPriority(kHPC_WeaponHelpOpen, 0);
    XVector3 place{m_X, m_Y, 0.0f};
    (void)ZNGetDataVector("HUD.Wind.OnScreenPos", &place); // missing: the corner above
    m_X = std::isfinite(place.x) ? place.x : 0.0f;
    m_Y = std::isfinite(place.y) ? place.y : 0.0f;
    const float scale = ZNDataFloatOr("HUD.Wind.SpeedScale", m_TextScale);
    m_TextScale = std::isfinite(scale) && scale > 0.0f ? std::fmin(scale, 100.0f) : 18.0f;
    for (HudTextLine* line : {&m_Figure, &m_Arrow})
        (void)line->Create(kWindMeterBin); // without a display the meter still keeps its texts
}

int32_t WindMeterEntity::Update(uint32_t)
{
    m_Panel.Update();
    const float direction = ZNDataFloatOr("Wind.Direction", 0.0f);
    const WindFigure figure = WindFigureFor(ZNDataFloatOr("Wind.Speed", 0.0f), ZNDataFloatOr("Wind.MaxSpeed", 1.0f));
    m_Strength = figure.strength;
    float rightX = 1.0f, rightZ = 0.0f;
    WindMeterCameraRight(&rightX, &rightZ);
    const bool shown = m_Panel.IsVisible();
    m_Figure.SetText(std::to_string(figure.tens) + std::to_string(figure.units));
    m_Figure.Place(m_X, m_Y, m_TextScale);
    m_Figure.SetVisible(shown);
    m_Arrow.SetText(WindArrowText(figure.strength, WindScreenSide(direction, rightX, rightZ)));
    m_Arrow.Place(m_X, m_Y + m_TextScale * 1.1f, m_TextScale);
    m_Arrow.SetVisible(shown);
    return 0;
}
