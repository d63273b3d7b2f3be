/*
 * Creates one bitmap at initialisation and, on each update, shows or hides it by the current
 * camera's kind. The visible state is worked out even when no bitmap was made, so a query gives
 * the same answer with or without a display.
 */
#include "code/brantle/hud/WeaponCursorGraphicEntity.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(WeaponCursorGraphicEntity, Entity)

ZefResult WeaponCursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // A modder's zero, negative or huge scale is held to what the HUD can show.
        m_Scale = HudPositiveFloat("TargetingCursor.Scale", 12.0f, 240.0f);
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        ZefPtr<XGraphicalInstanceCore> made;
        // The kind check guards the static_cast to XBitmapInstance further down, which is valid
        // for a bitmap only.
        if (resources != nullptr &&
            ZefSucceeded(resources->CreateInstance("HUD.TargetingCursor", made.Put(), kDefaultSceneBin, false)) &&
            made && made->GetKind() == kResourceKindBitmap) {
            m_Cursor = made; // without a display or the picture the crosshair keeps its state only
            (void)m_Cursor->SetPosition(0.0f, 0.0f, 0.0f, false);
            (void)m_Cursor->SetScale(m_Scale, m_Scale, m_Scale, false);
            (void)static_cast<XBitmapInstance*>(m_Cursor.Get())->SetColor({255, 255, 255, 255});
        }
        return S_OK;
    }
    // The picture goes before the base class cleans up; an update after this finds it null and
    // skips it.
    if (id == kMsgCleanUp)
        m_Cursor.Reset();
    return Entity::HandleMessage(message);
}

int32_t WeaponCursorGraphicEntity::Update(uint32_t)
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    // Without a director the kind counts as -1, which is not the shoulder camera's 2, so the
    // crosshair shows.
    const bool visible = (director != nullptr ? director->GetCurrentCameraKind() : -1) != kShoulderCamera;
    if (visible != m_Visible)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WeaponCursorGraphicEntity: the crosshair " << (visible ? "shows" : "hides") << "\n";
    m_Visible = visible;
    if (m_Cursor)
        (void)m_Cursor->SetVisible(m_Visible);
    return 0;
}
