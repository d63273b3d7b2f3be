/*
 * Runs the name and health texts over one Grib, both child tasks reached by id. SetGrib ties the
 * label to a slot; before that both texts stay hidden. Update then takes name, energy and position
 * from the Grib's record, decides visibility, steps the shown health towards its target and lastly
 * stacks the label. Stacking comes last because it measures the texts that are shown in this
 * update. Labels affect one another through the shared GribLabelStack, where each has its slot's
 * entry.
 */
#include "code/brantle/hud/GribHealthNameEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/hud/GribLabelStack.h"
#include "code/brantle/hud/HealthText3DEntity.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(GribHealthNameEntity, Entity)

namespace {

constexpr int32_t kGribLabelTeams = 4;

// Looks the text up afresh by id; a missing task manager or a task of another type gives null,
// which the callers test for.
template <class Text> Text* GribLabelChild(TaskId id)
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? dynamic_cast<Text*>(tasks->GetTask(id)) : nullptr;
}

// A child text made by class and added under the label; none when the task manager refuses it.
TaskId AddGribLabelText(BaseTask* parent, ZefClass& cls)
{
    ZefPtr<ZefObjectBase> made(cls.CreateInstance());
    auto* task = dynamic_cast<BaseTask*>(made.Get());
    return task != nullptr ? ZNAddChildEntity(parent, task) : kNoTask;
}

} // namespace

HealthText3DEntity* GribHealthNameEntity::GetHealthText() const
{
    return GribLabelChild<HealthText3DEntity>(m_HealthText);
}

Text3DEntity* GribHealthNameEntity::GetNameText() const
{
    return GribLabelChild<Text3DEntity>(m_NameText);
}

ZefResult GribHealthNameEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // Without this the label's last box would go on pushing its neighbours up. A label that was
    // not given a Grib passes -1, which Forget ignores.
    if (message->GetId() == kMsgCleanUp)
        GribLabelStack::Get().Forget(m_Grib);
    if (ZNIsInterestMessage(message, m_BuffaloOn) || ZNIsInterestMessage(message, m_BuffaloOff))
        Recolour();
    return Entity::HandleMessage(message);
}

void GribHealthNameEntity::Initialise()
{
    m_HealthText = AddGribLabelText(this, HealthText3DEntity::sClass);
    m_NameText = AddGribLabelText(this, Text3DEntity::sClass);
    for (Text3DEntity* text : {static_cast<Text3DEntity*>(GetHealthText()), GetNameText()})
        if (text != nullptr) {
            text->SetAnimation("HUD.FontAnim");
            text->SetVisible(false); // until the label knows its Grib
        }
    // Without the interests the label keeps its colours through the buffalo's lies.
    if (ZefFailed(ZNRegisterInterest(this, "Buffalo.Activated", &m_BuffaloOn)))
        m_BuffaloOn = MessageInterestHolder();
    if (ZefFailed(ZNRegisterInterest(this, "Buffalo.Deactivated", &m_BuffaloOff)))
        m_BuffaloOff = MessageInterestHolder();
}

void GribHealthNameEntity::SetGrib(int32_t slot)
{
    const GribDataContainer* d = ZNGetGribData(slot);
    if (d == nullptr)
        return; // no such Grib: the label stays empty and hidden
    m_Grib = slot;
    m_Team = d->GetTeamIndex();
    Recolour();
    SetName(d->m_Name.c_str());
    m_TargetHealth = m_ShownHealth = d->GetEnergy(); // a new label shows the energy without counting
}

void GribHealthNameEntity::SetName(const char* text)
{
    // Reposition calls this at each update; an unchanged name stops here and the text is not set
    // again.
    if (text == nullptr || m_ShownName == text)
        return;
    m_ShownName = text;
    if (Text3DEntity* name = GetNameText())
        name->SetText(text);
}

void GribHealthNameEntity::Recolour()
{
    // A team outside 0 to 3 is looked up as team 0.
    const int32_t team = ZNGetColourGivingTeam(m_Team >= 0 && m_Team < kGribLabelTeams ? m_Team : 0);
    Color4ub top{255, 255, 255, 255}, bottom{200, 200, 200, 255};
    // The second call runs only when the first fails. Three fifths of each channel make the lower
    // colour: 250 becomes 150.
    if (ZefFailed(ZNGetTeamTextColours(team, &top, &bottom)) && ZefSucceeded(ZNGetTeamAllianceColour(&top, team))) {
        // Without the front end's colour styles: the allied group's colour, darker below.
        bottom = {uint8_t(top.r * 3 / 5), uint8_t(top.g * 3 / 5), uint8_t(top.b * 3 / 5), 255};
    }
    for (Text3DEntity* text : {static_cast<Text3DEntity*>(GetHealthText()), GetNameText()})
        if (text != nullptr)
            text->SetGradientColors(top, bottom, {0, 0, 0, 255});
}

void GribHealthNameEntity::Reposition()
{
    const GribDataContainer* d = ZNGetGribData(m_Grib);
    // Without a record the texts keep their last name and place.
    if (d == nullptr)
        return;
    SetName(d->m_Name.c_str());
    // Only the target moves here; m_ShownHealth follows in UpdateHealthText, which makes the
    // number count.
    m_TargetHealth = d->GetEnergy();
    if (HealthText3DEntity* health = GetHealthText())
        health->SetPosition(
            health->GetLabelPosition(d->GetPosition(), ZNDataFloatOr("HUD.HealthName.HealthOffset", 5.0f)));
    if (Text3DEntity* name = GetNameText())
        name->SetPosition(name->GetLabelPosition(d->GetPosition(), ZNDataFloatOr("HUD.HealthName.NameOffset", 14.0f)));
    Recolour();
}

void GribHealthNameEntity::UpdateVisibility()
{
    // The first label to see the hot seat's screen come or go says so for them all.
    static bool sGivenWay = false;
    const bool hotSeat = ZNDataIntOr("HotSeatTimeRemaining", 0) > 0;
    if (hotSeat != sGivenWay) {
        sGivenWay = hotSeat;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << (hotSeat ? "GribHealthNameEntity: the labels give way to the hot seat's screen\n"
                        : "GribHealthNameEntity: the labels show again after the hot seat's screen\n");
    }
    const TaskManager* tasks = ZefGetTaskManager();
    // One failing condition hides both texts. A pause counts unless the network is stalled, and
    // the active Grib's test concerns this label alone: with ActiveGribIndex 3 the label of slot 3
    // hides and the others are not affected by it.
    const bool clear = ZNDataIntOr("EFMV.Active", 0) == 0 && ZNDataIntOr("WeaponPanel.Open", 0) == 0 &&
                       !(tasks != nullptr && tasks->IsPaused() && !ZNIsNetworkStalled()) &&
                       !(m_Grib >= 0 && ZNDataIntOr("ActiveGribIndex", -1) == m_Grib) &&
                       ZNDataIntOr("FCS.GameOver", 0) != 1 &&
                       // The hot seat's screen names the next Grib over the scene: nothing covers it.
                       !hotSeat;
    if (Text3DEntity* name = GetNameText())
        name->SetVisible(clear && m_Grib >= 0 && ZNDataIntOr("Grib.ShowName", 1) != 0);
    if (HealthText3DEntity* health = GetHealthText()) {
        char teamValue[40];
        // Team 2 reads HUD.Energy.Visible.Team02. The fallback is 1, so the health shows unless
        // the value is set to 0; 40 characters hold the name with any 32-bit int.
        std::snprintf(teamValue, sizeof(teamValue), "HUD.Energy.Visible.Team%02d", int(m_Team));
        health->SetVisible(clear && m_Grib >= 0 && ZNDataIntOr("Grib.ShowHealth", 1) != 0 &&
                           ZNDataIntOr(teamValue, 1) != 0);
    }
}

void GribHealthNameEntity::UpdateHealthText(uint32_t now)
{
    HealthText3DEntity* health = GetHealthText();
    if (health == nullptr)
        return;
    std::string text;
    XContainer* pot = nullptr;
    // The class is checked before the cast, since the container is found by name alone.
    if (ZefSucceeded(ZNGetDataContainer("GribPot", &pot)) && pot != nullptr &&
        pot->GetClass()->IsDerivedFrom(&GribPotContainer::sClass) &&
        static_cast<const GribPotContainer*>(pot)->GetGribsOnlyDrown()) {
        text = "\xC2\xBE"; // the font's sign for "only the water kills"
    } else {
        // Moves m_ShownHealth through the pointer. While the sign is shown this is skipped and the
        // number waits where it was.
        health->StepCountdown(m_TargetHealth, &m_ShownHealth, now);
        text = std::to_string(m_ShownHealth);
    }
    const GribDataContainer* d = ZNGetGribData(m_Grib);
    const uint32_t flags = d != nullptr ? d->GetFlags() : 0;
    // The icons are worked out afresh from the flags: 0x180 gives armour and vital, and no record
    // gives none.
    health->IconFlags = (flags & 0x80 ? kHealthIconArmour : 0) | (flags & 0x100 ? kHealthIconVital : 0) |
                        (flags & 0x200 ? kHealthIconVampire : 0);
    if (text != m_ShownHealthText) {
        m_ShownHealthText = text;
        health->SetText(text.c_str());
    }
}

void GribHealthNameEntity::StackLabels()
{
    // The name and the health stand one above the other: the label is the box round the shown ones.
    GribLabelBox box;
    // Also tells whether box already holds a text, so the first shown one is copied and the second
    // joined to it.
    bool shown = false;
    for (Text3DEntity* text : {static_cast<Text3DEntity*>(GetHealthText()), GetNameText()}) {
        GribLabelBox b;
        if (text == nullptr || !text->IsShown() || !text->GetScreenBox(&b.X, &b.Y, &b.HalfWidth, &b.HalfHeight))
            continue;
        if (shown) {
            const float left = std::min(box.X - box.HalfWidth, b.X - b.HalfWidth);
            const float right = std::max(box.X + box.HalfWidth, b.X + b.HalfWidth);
            const float bottom = std::min(box.Y - box.HalfHeight, b.Y - b.HalfHeight);
            const float top = std::max(box.Y + box.HalfHeight, b.Y + b.HalfHeight);
            // Back from edges to centre and half sizes: a health box at Y 0 and a name at Y 14,
            // both 5 in half height, span -5 to 19 and give Y 7 and half height 12.
            box = {(left + right) / 2.0f, (bottom + top) / 2.0f, (right - left) / 2.0f, (top - bottom) / 2.0f};
        } else {
            box = b;
        }
        shown = true;
    }
    GribLabelStack& stack = GribLabelStack::Get();
    if (shown)
        stack.Report(m_Grib, box);
    else
        stack.Forget(m_Grib);
    // Asked after Report, so that the answer rests on this update's box; for a slot not reported
    // it would be 0.
    const float raise = shown ? stack.RaiseOf(m_Grib) : 0.0f;
    for (Text3DEntity* text : {static_cast<Text3DEntity*>(GetHealthText()), GetNameText()})
        if (text != nullptr)
            text->SetScreenRaise(raise);
    // Said when the label leaves its place or comes back, not while it follows the others.
    const bool raised = raise >= 1.0f;
    if (raised != m_Raised) {
        m_Raised = raised;
        if (raised)
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "GribHealthNameEntity: the label of " << m_ShownName.c_str()
                << " stands higher, clear of the labels below it\n";
        else
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "GribHealthNameEntity: the label of " << m_ShownName.c_str() << " stands over its Grib again\n";
    }
}

int32_t GribHealthNameEntity::Update(uint32_t timeMs)
{
    // Without a slot there is nothing to place or stack, but UpdateVisibility still runs and hides
    // both texts.
    if (m_Grib >= 0)
        Reposition();
    UpdateVisibility();
    UpdateHealthText(timeMs);
    if (m_Grib >= 0)
        StackLabels();
    return 0;
}
