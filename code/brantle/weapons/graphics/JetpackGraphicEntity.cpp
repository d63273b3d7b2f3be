/*
 * Shows a flying Grib's remaining fuel as a floating number. A spawn rule registered at static
 * initialisation makes the entity under its jetpack, the initialise message creates the text, and
 * each update then polls the jetpack and the "Jetpack.Fuel" value, so nobody has to notify the
 * gauge of a change.
 */
#include "code/brantle/weapons/graphics/JetpackGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/JetpackUtilityLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdio>

ZEF_IMPLEMENT_CLASS(JetpackGraphicEntity, Entity)

namespace {

bool SpawnJetpackGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<JetpackUtilityLogicEntity, JetpackGraphicEntity>(logic);
}
const GraphicSpawnRule sJetpackRule(&SpawnJetpackGraphic);

} // namespace

ZefResult JetpackGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Text = GetPayloadGraphicWorld().CreateText(GetTaskId(), 1.0f);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t JetpackGraphicEntity::Update(uint32_t)
{
    // Looked up by id at each update, so no pointer to the jetpack is kept between frames. Without
    // a jetpack the text is left as it last stood.
    const auto* jetpack = dynamic_cast<const JetpackUtilityLogicEntity*>(FindUtilityTask(m_JetpackTask));
    if (jetpack == nullptr)
        return 0;
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    if (!jetpack->IsStarted()) {
        // The shown string is kept in step even when there is no text entity to hide.
        m_Shown.clear();
        if (m_Text != kNoTask)
            world.HideText(m_Text);
        return 0;
    }
    int32_t fuel = 0;
    (void)ZNGetDataInt("Jetpack.Fuel", &fuel); // no tank: an empty gauge
    char text[16];
    // Sixteen bytes hold any 32-bit number: at most eleven characters and the terminator.
    std::snprintf(text, sizeof text, "%d", JetpackFuelShown(fuel));
    m_Shown = text;
    static constexpr PayloadTextColour kFuelColour{200, 200, 200, 255};
    static constexpr PayloadTextColour kFuelBacking{0, 0, 0, 255};
    if (m_Text != kNoTask)
        world.ShowText(m_Text, text, jetpack->GetFuelTextPosition(), kFuelColour, kFuelBacking);
    return 0;
}
