/*
 * Runs the weapon grid of a match from messages and a regular beat. HandleMessage mostly counts
 * open and close requests, and Update carries out one of each per beat, while turn changes,
 * briefing boxes and clean-up close at once. Open fills m_View from the active Grib's stocks,
 * delays and blocks; the highlight methods then edit m_View, and Draw hands it to the picture.
 * Select does not arm the Grib: it records a timed message, and OnWeaponChosen writes the weapon
 * when that message arrives.
 */
#include "code/brantle/hud/ZNWeaponPanelLogicEntity.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/weapons/SentryGunLogicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(ZNWeaponPanelLogicEntity, LogicEntity)
// Its timed updates are the presentation's (the lobby's), not the match's schedule.
ZN_LEAVE_OUT_OF_MATCH_SCHEDULE(ZNWeaponPanelLogicEntity)

namespace {

// The live panel, set by the constructor and cleared by clean-up or the destructor, so Get can
// return null.
ZNWeaponPanelLogicEntity* s_WeaponPanel = nullptr;
constexpr const char* kWeaponPanelMissingMark = "NOT FOUND";

// In the order of the Interest enumeration.
const char* const kWeaponPanelInterestNames[] = {
    "Weapon.DisableWeaponChange",
    "Weapon.DelayedPanelChanged",
    "GameLogic.Turn.Started",
    "Camera.LogicalModeChanged",
    "Input.ClosePanelPressed",
    "Input.OpenPanelPressed",
    "Input.MouseMoved",
    "Input.Menu.Left",
    "Input.Menu.Right",
    "Input.Menu.Up",
    "Input.Menu.Down",
    "Input.LeftMousePressed",
    "GameLogic.CreateBriefingBox",
    "Weapon.EnableWeaponChange",
    "GameLogic.Turn.Ended",
};

MessageNameHandle gWeaponPanelPreSelected("Weapon.PreSelected", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelDelayedChanged("Weapon.DelayedPanelChanged", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelOpened("GameLogic.WeaponPanelOpened", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelClosed("GameLogic.WeaponPanelClosed", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelHelpOpen("WeaponHelpPanel.Open", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelHelpClose("WeaponHelpPanel.Close", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelCreateMouse("FE.CreateMouse", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelDeleteMouse("FE.DeleteMouse", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelChangeMenu("FE.ChangeMenu", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelResume("App.Resume", MessageNameHandle::kStatic);
MessageNameHandle gWeaponPanelKillPopUp("ZNMsg.KillPopUpNamed", MessageNameHandle::kStatic);

// Looks a container up by name and checks its class before the cast, so a missing record and one
// of another class both come back as null. Callers must handle null.
template <class Record> const Record* WeaponPanelRecord(const char* name)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<const Record*>(record);
}

void WeaponPanelSendText(MessageNameHandle& name, const char* text)
{
    // The text outlives the broadcast: only literals are sent.
    (void)ZNBroadcastMessage<PointerMessage>(name, reinterpret_cast<uintptr_t>(text));
}

// The active Grib's slot, -1 when there is none.
int32_t WeaponPanelActiveSlot()
{
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    return slot >= 0 && slot < kGribSlotCount ? slot : -1;
}

const GribDataContainer* WeaponPanelActiveGrib()
{
    const int32_t slot = WeaponPanelActiveSlot();
    return slot < 0 ? nullptr : ZNGetGribData(slot);
}

// The active Grib belongs to a computer team.
bool WeaponPanelComputersTurn()
{
    // A missing Grib or team counts as not computer controlled, so input is then handled as a
    // person's.
    const GribDataContainer* grib = WeaponPanelActiveGrib();
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->GetTeamIndex()) : nullptr;
    return team != nullptr && team->GetIsAIControlled();
}

// The team's delay before the id may be used again; 0 without a delays record.
int32_t WeaponPanelDelay(const GribDataContainer& grib, int32_t id)
{
    // The record is found by the Grib's team: team 2 reads "Inventory2.WeaponDelays".
    char record[40];
    ZNFormatString(record, sizeof(record), "Inventory%u.WeaponDelays", unsigned(grib.m_TeamIndex));
    const WeaponDelays* delays = WeaponPanelRecord<WeaponDelays>(record);
    return delays != nullptr && id >= 0 && id < int32_t(kInventorySize) ? delays->GetDelay(uint32_t(id)) : 0;
}

// A string value of the data; false when it is missing.
bool WeaponPanelString(const char* name, std::string* text)
{
    const char* found = nullptr;
    if (ZefFailed(ZNGetDataString(name, &found)) || found == nullptr)
        return false;
    *text = found;
    return true;
}

// A text of the language bank; a missing one shows its own name, marked.
std::string WeaponPanelText(const std::string& name)
{
    std::string text;
    return WeaponPanelString(name.c_str(), &text) ? text : name + kWeaponPanelMissingMark;
}

// One more request, held at the counter's top: a flood of key presses is carried out one per beat.
void WeaponPanelCount(uint8_t* requests)
{
    if (*requests < UINT8_MAX)
        ++*requests;
}

bool WeaponPanelValidId(int32_t id)
{
    // kWeaponUndefined is refused by a test of its own, besides the range check that keeps ids
    // inside the inventories.
    return id >= 0 && id < int32_t(kInventorySize) && id != kWeaponUndefined;
}

// The Grib has some of the id and may use it.
bool WeaponPanelUsable(const GribDataContainer& grib, int32_t id)
{
    // The amount is compared with 0 and not tested for being positive, so kUnlimited passes
    // whatever its value.
    return WeaponPanelValidId(id) && grib.IsWeaponAllowed(uint32_t(id)) != 0 &&
           ZNWeaponPanelLogicEntity::GetMergedAmount(id) != 0;
}

// Gives the text scale that fills the width, between 2 and the largest allowed. For width 200 and
// largest 24, a measure of 10 gives 20, and a measure of 5 would give 40 and is held to 24. Past a
// measure of 100 the floor of 2 applies and the text runs wider than asked.
float WeaponPanelFitScale(const std::string& text, float width, float largest)
{
    const float measured = HudTextLine::MeasureText(text.c_str());
    // Written as a negation so that a NaN measure also takes this way out, along with an empty
    // text.
    if (!(measured > 0.0f))
        return largest;
    return std::clamp(width / measured, 2.0f, largest);
}

} // namespace

ZNWeaponPanelLogicEntity::ZNWeaponPanelLogicEntity()
{
    s_WeaponPanel = this;
}

ZNWeaponPanelLogicEntity::~ZNWeaponPanelLogicEntity()
{
    if (s_WeaponPanel == this)
        s_WeaponPanel = nullptr;
}

ZNWeaponPanelLogicEntity* ZNWeaponPanelLogicEntity::Get()
{
    return s_WeaponPanel;
}

uint32_t ZNWeaponPanelLogicEntity::Now() const
{
    // The last beat's time: input between beats measures from it, so every machine agrees.
    return m_BeatTime;
}

// Adds up what the active Grib, its team and its alliance hold of the weapon: 1, 3 and 2 give 6. A
// missing inventory adds nothing, and one unlimited inventory makes the whole amount unlimited.
int32_t ZNWeaponPanelLogicEntity::GetMergedAmount(int32_t id)
{
    const int32_t slot = WeaponPanelActiveSlot();
    const GribDataContainer* grib = slot < 0 ? nullptr : ZNGetGribData(slot);
    if (grib == nullptr || !WeaponPanelValidId(id))
        return 0;
    const TeamDataContainer* team = ZNGetTeamData(grib->m_TeamIndex);
    const WeaponInventory* inventories[] = {ZNGetGribInventory(slot), ZNGetTeamInventory(grib->m_TeamIndex),
                                            team != nullptr && team->m_AlliedGroup < kAlliedGroupCount
                                                ? ZNGetAllianceInventory(team->m_AlliedGroup)
                                                : nullptr};
    int32_t sum = 0;
    for (const WeaponInventory* inventory : inventories) {
        const int32_t amount = inventory != nullptr ? inventory->GetAmount(uint32_t(id)) : 0;
        if (amount == WeaponInventory::kUnlimited)
            return WeaponInventory::kUnlimited;
        // Held one below kUnlimited, so that large finite stocks added together cannot be taken
        // for an unlimited supply.
        sum = std::min(sum + amount, int32_t(WeaponInventory::kUnlimited) - 1);
    }
    return sum;
}

// Tells whether a weapon the Grib owns is barred for now. Without an active Grib or with an
// invalid id it answers false, so callers check usability separately, as Open does before asking.
bool ZNWeaponPanelLogicEntity::IsWeaponBlocked(int32_t id)
{
    const GribDataContainer* grib = WeaponPanelActiveGrib();
    if (grib == nullptr || !WeaponPanelValidId(id))
        return false;
    if (id == kWeaponSentryGun && NewSentryGunLogicEntity::IsSentryPresent(grib->m_TeamIndex))
        return true;
    if ((grib->m_Flags & 0x20u) == 0) // the tail is not nailed down
        return false;
    const BaseWeaponContainer* properties = WeaponPanelRecord<BaseWeaponContainer>(ZnWeaponName(uint32_t(id)));
    // While the tail is nailed down, a weapon without a properties record counts as blocked.
    return properties == nullptr || !properties->GetCanBeUsedWhenTailNailed();
}

// A factory weapon takes the name of the team's own design. If the Grib, the setup record or the
// design is missing, it falls through to the language text like other weapons.
std::string ZNWeaponPanelLogicEntity::GetWeaponDisplayName(int32_t id)
{
    if (id == kWeaponFactoryWeapon) {
        const GribDataContainer* grib = WeaponPanelActiveGrib();
        const GameInitData* init = WeaponPanelRecord<GameInitData>("GM.GameInitData");
        // The limit of 4 guards the index into the four designs below.
        if (grib != nullptr && init != nullptr && grib->m_TeamIndex < 4) {
            const StoreWeaponFactory* const designs[] = {init->GetT1_CustomWeapon(), init->GetT2_CustomWeapon(),
                                                         init->GetT3_CustomWeapon(), init->GetT4_CustomWeapon()};
            const StoreWeaponFactory* design = designs[grib->m_TeamIndex];
            if (design != nullptr && design->GetWeapon() != nullptr)
                return design->GetWeapon()->GetName().c_str();
        }
    }
    const char* enumerator = WeaponPanelValidId(id) ? ZnWeaponName(uint32_t(id)) : nullptr;
    return WeaponPanelText(std::string("Text.") + (enumerator != nullptr ? enumerator : "kWeaponUndefined"));
}

int32_t ZNWeaponPanelLogicEntity::GetHighlightedWeapon() const
{
    // A closed panel reports kWeaponUndefined even though m_Row and m_Column keep their cell; the
    // help panel relies on this when it polls.
    return m_Open ? WeaponPanelGridCell(m_Row, m_Column).id : int32_t(kWeaponUndefined);
}

bool ZNWeaponPanelLogicEntity::GetAvailableWeaponName(int32_t id, std::string* name) const
{
    const GribDataContainer* grib = WeaponPanelActiveGrib();
    // Selectable is read from the highlighted cell and not looked up for id, so id has to be the
    // highlighted weapon for the answer to fit. On false, name is left untouched.
    if (grib == nullptr || !m_View.cells[m_Row * kWeaponPanelColumns + m_Column].selectable ||
        !WeaponPanelUsable(*grib, id))
        return false;
    *name = GetWeaponDisplayName(id);
    return true;
}

ZefResult ZNWeaponPanelLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        // The choice is recorded as input: another machine's panel sends it to this one's store.
        if (const int16_t id = gWeaponPanelDelayedChanged.GetId(true); id != -1)
            ReplayMessageStoreService::DeclareInput(uint16_t(id), ReplayMessageStoreService::kInt);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        CleanUp();
        return S_OK;
    }
    int32_t which = 0;
    // Ends at kInterestCount when no entry matches. HandleInput takes that same value to mean the
    // select key, whose interest is kept apart in m_SelectInterest.
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    if (which == kOnDisableWeaponChange) {
        // An open panel is closed on a coming beat; a closed one forgets its queued opens, which
        // would otherwise bring it up after the change was forbidden.
        m_Allowed = false;
        if (m_Open)
            WeaponPanelCount(&m_PendingCloses);
        else
            m_PendingOpens = 0;
    } else if (which == kOnTurnStarted) {
        // The old turn's requests go first, then changing weapons is allowed again and the
        // highlight returns to the first cell for the new Grib.
        OnTurnChange();
        m_Allowed = true;
        m_Row = m_Column = 0;
    } else if (which == kOnDelayedPanelChanged) {
        // A recorded choice takes effect, and closes the panel, on every machine at the same
        // logical time whoever sits in a pause menu: dropping it on the chooser's machine alone
        // would part the machines' matches.
        const auto* choice = ZefMessageAs<IntMessage>(message);
        // A message with another payload type chooses nothing, but the panel is still asked to
        // close.
        if (choice != nullptr)
            OnWeaponChosen(choice->GetValue());
        if (m_Open)
            WeaponPanelCount(&m_PendingCloses);
    } else if (which == kOnEnableWeaponChange) {
        m_Allowed = true;
        // Returns here, so this message is not passed on to the base class as the others are.
        return S_OK;
    } else if (which == kOnTurnEnded) {
        OnTurnChange();
    } else if (which < kInterestCount || ZNIsInterestMessage(message, m_SelectInterest)) {
        // The camera mode and briefing box messages come through here too, so they are also
        // ignored while a pop-up is up.
        if (FrontEndService::GetCurrentPopUpLayer() == 0) // a pop-up takes the input
            (void)HandleInput(which, message);
    }
    return LogicEntity::HandleMessage(message);
}

bool ZNWeaponPanelLogicEntity::HandleInput(int32_t which, TaskMessage* message)
{
    // The computer chooses its weapon through its own messages: a person's keys and mouse in its
    // turn would change the computer Grib's weapon, so they only close a panel left open.
    if (which != kOnCameraModeChanged && which != kOnBriefingBox && WeaponPanelComputersTurn()) {
        // One queued close is enough; without the test for 0, repeated key presses would pile up
        // closes.
        if (m_Open && m_PendingCloses == 0)
            WeaponPanelCount(&m_PendingCloses);
        m_PendingOpens = 0;
        return true;
    }
    switch (which) {
    case kOnCameraModeChanged: {
        const auto* mode = ZefMessageAs<IntMessage>(message);
        const CameraManagerService* cameras = CameraManagerService::Get();
        if (m_Open && mode != nullptr && mode->GetValue() == 1 && cameras != nullptr && cameras->GetCameraKind() == 14)
            Close(); // the path camera takes the screen
        return true;
    }
    case kOnClosePanel:
        if (m_Open)
            WeaponPanelCount(&m_PendingCloses);
        return true;
    case kOnOpenPanel: {
        if (m_Open) {
            WeaponPanelCount(&m_PendingCloses); // the key toggles
            return true;
        }
        const CameraManagerService* cameras = CameraManagerService::Get();
        const bool pathCamera = cameras != nullptr && cameras->GetCurrentCamera() != nullptr &&
                                cameras->GetCurrentCamera() == cameras->FindNamedCamera("Path");
        // Asks for an opening when changing weapons is allowed, the path camera is not in use and
        // a Grib is active. WeaponPanel.AllowOpen counts as 1 when it is not set, so the data has
        // to forbid opening explicitly.
        if (m_Allowed && !pathCamera && WeaponPanelActiveSlot() >= 0 && ZNDataIntOr("WeaponPanel.AllowOpen", 1) == 1)
            WeaponPanelCount(&m_PendingOpens);
        return true;
    }
    case kOnMouseMoved:
        if (m_Open) {
            (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelCreateMouse);
            // The cast yields null for another payload type, and the highlight then stays where it
            // is.
            if (const auto* point = ZefMessageAs<TwoFloatMessage>(message)) {
                float x = 0.0f, y = 0.0f;
                point->GetValues(x, y);
                PointAt(x, y);
            }
        }
        return true;
    case kOnMenuLeft:
    case kOnMenuRight:
    case kOnMenuUp:
    case kOnMenuDown:
        // Up and left are -1, down and right are +1, and the other axis gets 0, so a key moves
        // along one axis.
        if (m_Open)
            StepHighlight(which == kOnMenuUp ? -1 : (which == kOnMenuDown ? 1 : 0),
                          which == kOnMenuLeft ? -1 : (which == kOnMenuRight ? 1 : 0));
        return true;
    case kOnLeftMouse:
    // Reached while the select interest is registered, which Open does and Close undoes.
    case kInterestCount: // "Input.Menu.Select"
        if (m_Open)
            Select();
        return true;
    case kOnBriefingBox:
        if (m_Open)
            Close();
        return true;
    default:
        return false;
    }
}

// Carries out a recorded choice. The weapon is written to the Grib before Weapon.PreSelected goes
// out, so a receiver that reads the Grib finds the new weapon. Without an active Grib nothing is
// written, but the broadcast is still sent.
void ZNWeaponPanelLogicEntity::OnWeaponChosen(int32_t id)
{
    if (!WeaponPanelValidId(id))
        return; // a forged or broken record chooses nothing
    const int32_t slot = WeaponPanelActiveSlot();
    if (slot >= 0 && ZNGetGribData(slot) != nullptr) {
        GameDataWriteHandle edit;
        ZNGetGribDataForWrite(slot, &edit)->SetWeaponIndex(WeaponNameEnum(uint32_t(id)));
    }
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogString(__FILE__, __LINE__, "ZNWeaponPanelLogicEntity MsgWeaponDelayedChanged->MsgWeaponSelected",
                       ZnWeaponName(uint32_t(id)), true);
    (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelPreSelected);
}

void ZNWeaponPanelLogicEntity::OnTurnChange()
{
    // A logic message at the same logical time on every machine, so the panel closes alike
    // everywhere; the next turn's player (or the computer) starts without it.
    m_PendingOpens = 0;
    // Both counters are emptied and the panel is shut directly rather than through the queue, so
    // no request from the old turn is carried out in the next.
    m_PendingCloses = 0;
    if (m_Open)
        Close();
}

void ZNWeaponPanelLogicEntity::Initialise()
{
    (void)ZNSetDataInt("WeaponsPanel.GribNotOnMoveUtil", 1);
    (void)ZNSetDataInt("WeaponsPanel.GribNotJumping", 1);
    // Ties the name table's length to the Interest enumeration. It cannot catch entries in the
    // wrong order, which would send a message to another message's branch.
    static_assert(sizeof(kWeaponPanelInterestNames) / sizeof(kWeaponPanelInterestNames[0]) == kInterestCount);
    for (int32_t i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kWeaponPanelInterestNames[i], &m_Interests[i]); // unknown names are logged
    m_View = WeaponPanelView{};
    m_Open = false;
    m_Allowed = true;
    m_PendingOpens = m_PendingCloses = 0;
    (void)ZNSetDataInt("WeaponPanel.Open", 0);
    // The help panel beside the grid, when the program has one.
    if (ZNIsTaskClassRegistered("ZNWeaponHelpPanelLogicEntity"))
        (void)ZNCreateTaskByClassName("ZNWeaponHelpPanelLogicEntity", GetTaskId(), "ZNWeaponPanelLogicEntity");
    m_Row = m_Column = 0;
}

void ZNWeaponPanelLogicEntity::CleanUp()
{
    // Close draws the closed view, so it has to run before the picture is released.
    if (m_Open)
        Close();
    m_Picture.Release();
    if (s_WeaponPanel == this)
        s_WeaponPanel = nullptr;
}

// Does the beat's work in a fixed order: clock and help request, then one open, then one close. An
// open and a close queued together therefore end with the panel shut. Requests beyond one of each
// kind wait for later beats.
int32_t ZNWeaponPanelLogicEntity::Update(uint32_t timeMs)
{
    // Stored first, because Now() gives this time to the code below and to input handled before
    // the next beat.
    m_BeatTime = timeMs;
    if (m_Open) {
        RefreshClock();
        // Sent again on each beat once the delay has passed, so the help panel must put up with
        // repeated requests; its Open returns at once when it is already open.
        if (m_HelpTime < timeMs)
            (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelHelpOpen);
    }
    if (m_PendingOpens > 0) {
        Open();
        const SchemeData* scheme = WeaponPanelRecord<SchemeData>("GM.SchemeData");
        // RefreshWeaponText sets this time just for a usable cell, so it is set here for an empty
        // highlight as well. Without a scheme the delay is 3000 ms: opened at 12000, help is asked
        // for on the first beat after 15000. A negative delay is held to 0, since the unsigned
        // cast would turn it into a huge one.
        m_HelpTime = Now() + uint32_t(std::max(scheme != nullptr ? scheme->GetHelpPanelDelay() : 3000, 0));
        --m_PendingOpens;
    }
    if (m_PendingCloses > 0) {
        // A pause menu on screen is resumed and its pop-up removed before the panel itself closes.
        if (InputTranslationService::IsPauseMenuShown()) {
            (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelResume);
            WeaponPanelSendText(gWeaponPanelKillPopUp, "ZNFEP.Pause");
        }
        Close();
        --m_PendingCloses;
    }
    return kUpdateMs;
}

// Rebuilds the whole view for the active Grib, then settles the highlight, then fills the texts
// that depend on it. The opened message goes out after the state is complete. Calling it on an
// open panel does nothing, so stocks that change meanwhile do not alter the cells.
void ZNWeaponPanelLogicEntity::Open()
{
    if (m_Open)
        return;
    // Both borders are held to 0 to 40 below, and a value that is not finite becomes 10: 55 gives
    // 40, NaN gives 10.
    const float outer = ZNDataFloatOr("FE.GP.ExtBorder", 10.0f);
    const float inner = ZNDataFloatOr("FE.GP.IntBorder", 10.0f);
    (void)m_Picture.Build(std::isfinite(outer) ? std::clamp(outer, 0.0f, 40.0f) : 10.0f,
                          std::isfinite(inner) ? std::clamp(inner, 0.0f, 40.0f) : 10.0f);
    std::string title;
    m_View.title = WeaponPanelString("Text.WeaponPanelTitle", &title) ? title : std::string();

    const GribDataContainer* grib = WeaponPanelActiveGrib();
    for (int32_t k = 0; k < kCellCount; ++k) {
        WeaponPanelView::Cell& cell = m_View.cells[k];
        // Wipes what the last opening left, so a weapon that has since run out shows as an empty
        // cell.
        cell = WeaponPanelView::Cell{};
        const int32_t id = WeaponPanelGridCell(k / kWeaponPanelColumns, k % kWeaponPanelColumns).id;
        if (grib == nullptr || !WeaponPanelUsable(*grib, id))
            continue;
        // Available means the cell has a weapon to show and the menu keys may stop on it;
        // selectable means it may also be chosen. A blocked or delayed weapon stays available but
        // loses selectable, and is drawn faint.
        cell.available = cell.selectable = true;
        // The whole name, narrowed to the button as the name line is, never cut.
        cell.label = GetWeaponDisplayName(id);
        cell.labelScale = WeaponPanelFitScale(cell.label, WeaponPanelView::kLabelWidth, WeaponPanelView::kLabelHeight);
        if (IsWeaponBlocked(id)) {
            cell.selectable = false;
            cell.alpha = kFaintAlpha;
        }
        cell.delay = WeaponPanelDelay(*grib, id);
        if (cell.delay != 0) {
            cell.selectable = false;
            cell.alpha = kFaintAlpha;
        }
    }
    // The highlight starts on a weapon the Grib can use (the first one) when its cell has none.
    if (!IsCellAvailable(m_Row, m_Column))
        (void)WeaponPanelFirstCell(&m_Row, &m_Column, [this](int32_t r, int32_t c) { return IsCellAvailable(r, c); });
    m_View.open = true;
    // Set before the opened message, so that a receiver asking for the highlighted weapon gets its
    // id and not kWeaponUndefined.
    m_Open = true;
    RefreshWeaponText();
    RefreshClock();
    // The panel puts its own slot on the "Menu" input while it is open; Close gives the slot back
    // with a null name.
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotWeaponPanel, "Menu");
    (void)ZNSetDataInt("WeaponPanel.Open", 1);
    (void)ZNRegisterInterest(this, "Input.Menu.Select", &m_SelectInterest);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "ZNWeaponPanelLogicEntity: the weapon panel opens\n";
    (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelOpened);
    Draw();
}

// Undoes Open: select key, mouse, input override, then the open flags, the drawing and the closing
// messages. A second call returns at once, which lets a queued close follow a direct one without
// sending the messages twice.
void ZNWeaponPanelLogicEntity::Close()
{
    if (!m_Open)
        return;
    // From here the select key no longer reaches this panel, leaving it to others.
    m_SelectInterest.Reset();
    WeaponPanelSendText(gWeaponPanelChangeMenu, "");
    (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelDeleteMouse);
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotWeaponPanel, nullptr);
    m_Open = false;
    m_View.open = false;
    (void)ZNSetDataInt("WeaponPanel.Open", 0);
    Draw();
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "ZNWeaponPanelLogicEntity: the weapon panel closes\n";
    (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelClosed);
    (void)ZNBroadcastMessage<TaskMessage>(gWeaponPanelHelpClose);
}

void ZNWeaponPanelLogicEntity::MoveHighlight(int32_t rowStep, int32_t columnStep)
{
    // The mouse may rest on any cell; the menu keys step over empty ones (StepHighlight).
    m_Row = WeaponPanelWrap(m_Row, rowStep, kWeaponPanelRows);
    // The step is wrapped at the grid's edges, so a step of -1 from column 0 lands in the last
    // column.
    m_Column = WeaponPanelWrap(m_Column, columnStep, kWeaponPanelColumns);
    RefreshWeaponText();
    Draw();
    // The drive tests press the next key once the cell they expect is logged.
    const int32_t id = WeaponPanelGridCell(m_Row, m_Column).id;
    // An empty cell has a negative id, which must not be cast to unsigned for the name lookup.
    const char* name = id >= 0 ? ZnWeaponName(uint32_t(id)) : nullptr;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "ZNWeaponPanelLogicEntity: the highlight moves to " << (name != nullptr ? name : "an empty cell") << "\n";
}

bool ZNWeaponPanelLogicEntity::IsCellAvailable(int32_t row, int32_t column) const
{
    // Checked before the index is formed: with column equal to kWeaponPanelColumns it would land
    // on the next row's first cell.
    if (row < 0 || row >= kWeaponPanelRows || column < 0 || column >= kWeaponPanelColumns)
        return false;
    return m_View.cells[row * kWeaponPanelColumns + column].available;
}

// Searches for the next available cell on copies of row and column, then passes the difference on.
// From column 0 to column 3 that is a step of 3, which MoveHighlight adds back to reach the same
// cell. If the search ends where it began, nothing is redrawn or logged.
void ZNWeaponPanelLogicEntity::StepHighlight(int32_t rowStep, int32_t columnStep)
{
    int32_t row = m_Row, column = m_Column;
    WeaponPanelStepHighlight(&row, &column, rowStep, columnStep,
                             [this](int32_t r, int32_t c) { return IsCellAvailable(r, c); });
    if (row != m_Row || column != m_Column)
        MoveHighlight(row - m_Row, column - m_Column);
}

void ZNWeaponPanelLogicEntity::PointAt(float x, float y)
{
    int32_t row = 0, column = 0;
    WeaponPanelCellUnderMouse(x, y, &row, &column);
    // Mouse messages come in far more often than the cell changes, so text, drawing and log are
    // left alone within one cell.
    if (row != m_Row || column != m_Column)
        MoveHighlight(row - m_Row, column - m_Column);
}

void ZNWeaponPanelLogicEntity::Select()
{
    const int32_t k = m_Row * kWeaponPanelColumns + m_Column;
    // m_Allowed is tested again because a ban on changing weapons merely queues the close, and a
    // select can arrive before the next beat.
    if (!m_Allowed || !m_View.cells[k].selectable)
        return;
    const int32_t id = WeaponPanelGridCell(m_Row, m_Column).id;
    if (id == kUtilityGirder) {
        const int32_t left = ZNDataIntOr("TurnTimeRemaining", -1);
        // A missing turn time reads as -1 and does not bar the girder; from 0 up to and including
        // kGirderLastMs the choice is refused.
        if (left >= 0 && left <= kGirderLastMs)
            return; // too late to build
    }
    const int16_t message = gWeaponPanelDelayedChanged.GetId(true);
    if (message == -1)
        return;
    const TaskManager* tasks = ZefGetTaskManager();
    const uint32_t now = tasks != nullptr ? tasks->GetCurrentTime() : m_BeatTime;
    // The choice is stamped with the next multiple of 20 ms, strictly after now: 1234 gives 1240,
    // and 1240 gives 1260. The weapon changes when the recorded message is handled, not here.
    ReplayMessageStoreService::RecordIntMessage(uint16_t(message), id, now - now % 20u + 20u);
    if (m_Open)
        WeaponPanelCount(&m_PendingCloses);
}

// Clears the name and ammunition first and then fills them for a usable cell, so a highlight on an
// empty cell leaves the line blank. It changes m_View without drawing; callers draw afterwards.
void ZNWeaponPanelLogicEntity::RefreshWeaponText()
{
    m_View.row = m_Row;
    m_View.column = m_Column;
    m_View.name.clear();
    m_View.ammo.clear();
    m_View.nameShift = 0.0f;
    const int32_t id = WeaponPanelGridCell(m_Row, m_Column).id;
    const GribDataContainer* grib = WeaponPanelActiveGrib();
    if (!m_View.cells[m_Row * kWeaponPanelColumns + m_Column].available || grib == nullptr ||
        !WeaponPanelUsable(*grib, id))
        return;
    // Moving to a usable weapon starts the help delay afresh, so help is first asked for once the
    // highlight has rested.
    m_HelpTime = Now() + [] {
        const SchemeData* scheme = WeaponPanelRecord<SchemeData>("GM.SchemeData");
        return uint32_t(std::max(scheme != nullptr ? scheme->GetHelpPanelDelay() : 3000, 0));
    }();
    float fitWidth = 200.0f;
    // A delayed weapon shows the delay text in place of its name, and no amount.
    if (WeaponPanelDelay(*grib, id) != 0) {
        m_View.name = WeaponPanelText("Text.WeaponDelayed");
        m_View.nameSecondary = {97, 0, 0, 255};
    } else {
        m_View.name = GetWeaponDisplayName(id);
        m_View.nameSecondary = {97, 0, 0, 255};
        const int32_t amount = GetMergedAmount(id);
        if (amount != WeaponInventory::kUnlimited) {
            m_View.ammo = std::to_string(amount);
            // Amounts of two digits or more are printed at 0.7 of the single digit's size. The
            // name moves over by 14 and its width drops by the same 14, from 200 to 186, to leave
            // room for the number.
            m_View.ammoScale = amount > 9 ? 16.8f : 24.0f;
            m_View.nameShift = 14.0f;
            fitWidth = 186.0f;
        }
    }
    m_View.nameScale = WeaponPanelFitScale(m_View.name, fitWidth, 24.0f);
}

void ZNWeaponPanelLogicEntity::RefreshClock()
{
    const int32_t seconds = WeaponPanelClockSeconds(ZNDataIntOr("TurnTimeRemaining", 0));
    // A negative time shows as 00. 47 seconds splits into tens 4 and units 7.
    const int32_t shown = std::max(seconds, 0);
    m_View.clockTens = shown / 10;
    m_View.clockUnits = shown % 10;
    Draw();
}

void ZNWeaponPanelLogicEntity::Draw()
{
    // Also called on closing, with m_View.open false, so the picture learns from the view that it
    // is to disappear.
    m_Picture.Show(m_View);
}
