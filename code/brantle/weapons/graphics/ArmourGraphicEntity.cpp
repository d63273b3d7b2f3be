/*
 * Shows the armour icon at a position read from game data when its task initialises, and releases
 * it at clean-up.
 */
#include "code/brantle/weapons/graphics/ArmourGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(ArmourGraphicEntity, Entity)

ZefResult ArmourGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class must initialise first; if it fails, no icon is created.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        // A missing manager or resource leaves the pointer empty, and initialisation still
        // succeeds.
        if (resources == nullptr ||
            ZefFailed(resources->CreateInstance("HUD.Armour", m_Icon.Put(), kDefaultSceneBin, false)))
            m_Icon.Reset(); // a missing resource shows nothing
        if (m_Icon) {
            XVector3 at{0.0f, 0.0f, 0.0f};
            (void)ZNGetDataVector("HUD.Armour.Position", &at);  // absent: the screen's centre
            (void)m_Icon->SetPosition(at.x, at.y, at.z, false); // a live instance takes it
            (void)m_Icon->SetVisible(true);                     // as above
        }
        return S_OK;
    }
    // The icon is released before the base class handles the same message.
    if (id == kMsgCleanUp)
        m_Icon.Reset();
    return Entity::HandleMessage(message);
}
