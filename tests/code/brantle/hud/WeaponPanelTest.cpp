// The weapon panel: opening on the beat, what each button shows, the highlight, the name and count,
// the clock, and how a choice comes back before it takes effect.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/hud/ZNWeaponHelpPanelLogicEntity.h"
#include "code/brantle/hud/ZNWeaponPanelLogicEntity.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <memory>
#include <string>

namespace {

// Counts one broadcast.
class WeaponPanelListener : public LogicEntity
{
    ZEF_DECLARE_CLASS(WeaponPanelListener, LogicEntity, "{0b7e3c52-91d4-4a8f-b6e2-5c1d9a7f3e80}")
public:
    // Counts a message that matches m_Interest, then still passes it on to LogicEntity, so
    // listening does not take the message away from the base handling.
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (ZNIsInterestMessage(message, m_Interest))
            ++m_Heard;
        return LogicEntity::HandleMessage(message);
    }
    // Filled in by Listen(), which registers this entity for one message name; m_Heard counts the
    // arrivals of that name.
    MessageInterestHolder m_Interest;
    int32_t m_Heard = 0;
};
ZEF_IMPLEMENT_CLASS(WeaponPanelListener, LogicEntity)

class WeaponPanelFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it is checked here
        // before the data it prepares is used.
        if (HasFatalFailure())
            return;
        // These start at 0 so that a later 1 must have been written by the panel; the first test
        // reads GribNotJumping as 1 once the panel exists.
        for (const char* name : {"WeaponPanel.Open", "WeaponsPanel.GribNotOnMoveUtil", "WeaponsPanel.GribNotJumping"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        // Milliseconds: 30 seconds left, well above the 500 ms at which the girder can no longer
        // be chosen.
        EXPECT_EQ(m_Manager->AddResource(XString("TurnTimeRemaining"), int32_t(30000), kMatchSection, 0), S_OK);
        // Sheep, dynamite and girder get no text here on purpose: tests below expect their names
        // to come out as the key followed by "NOT FOUND". The grenade has a name but no help text,
        // which the help test relies on.
        for (const auto& [name, text] : {std::pair{"Text.kWeaponBazooka", "Bazooka"},
                                         {"Text.kWeaponGrenade", "Grenade"},
                                         {"Text.WeaponDelayed", "Delayed"},
                                         {"Text.WeaponPanelTitle", "Weapons"},
                                         {"Text.WeaponHelpTitle", "Help"},
                                         {"HelpText.kWeaponBazooka0", "Charge and fire."},
                                         {"ZND.WeaponHelpText", ""}})
            EXPECT_EQ(m_Manager->AddResource(XString(name), text, kMatchSection, 0), S_OK);
        // Grib 2 of team 1 (allied group 0) has the turn.
        ASSERT_EQ(ZNSetDataInt("ActiveGribIndex", 2), S_OK);
        // The panel adds up what the Grib, its team and its allied group own, so the team index
        // decides which inventories count. The grenades are split between two owners to show this:
        // 7 of the Grib and 5 of the team give 12.
        ZNGetGribData(2)->SetTeamIndex(1);
        ZNGetTeamInventory(1)->SetAmount(kWeaponBazooka, WeaponInventory::kUnlimited);
        ZNGetGribInventory(2)->SetAmount(kWeaponGrenade, 7);
        ZNGetTeamInventory(1)->SetAmount(kWeaponGrenade, 5);
        ZNGetTeamInventory(1)->SetAmount(kWeaponSheep, 1);
        ZNGetTeamInventory(1)->SetAmount(kWeaponLandmine, 2);
        ZNGetAllianceInventory(0)->SetAmount(kUtilityGirder, 3);
        // The team owns homing missiles but the Grib's own switch is off, so the weapon must show
        // as unavailable in spite of the stock.
        ZNGetTeamInventory(1)->SetAmount(kWeaponHomingMissile, 4);
        ZNGetGribData(2)->SetAllowHomingMissile(0);
        // A delay on a weapon that is in stock gives the third state: available, but not
        // selectable.
        Delays(1)->SetDelay(kWeaponSheep, 2);
        // Made after the data above, so the panel finds its inventories, texts and turn in place
        // from its first beat.
        m_Panel = Make<ZNWeaponPanelLogicEntity>();
        m_Tasks->Pass(m_Time); // its beats up to now: from here on one beat a Beat()
    }
    void TearDown() override
    {
        // The pause menu flag is static and outlives the fixture. Clearing it here keeps a test
        // that stopped halfway from leaving the next one paused.
        InputTranslationService::SetPauseMenuShown(false);
        m_Panel = nullptr;
        HudMatchFixture::TearDown();
    }
    template <class Task> Task* Make()
    {
        // The local pointer lets go on return, so the raw pointer handed back relies on the task
        // manager keeping the task alive. Callers must not delete it or use it after TearDown.
        ZefPtr<Task> task(static_cast<Task*>(Task::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(task.Get()), kNoTask);
        return task.Get();
    }
    WeaponDelays* Delays(int team)
    {
        XContainer* delays = nullptr;
        // The delays are found by a name built from the team's index: team 1 gives
        // "Inventory1.WeaponDelays".
        const std::string name = "Inventory" + std::to_string(team) + ".WeaponDelays";
        EXPECT_EQ(ZNGetDataContainer(name.c_str(), &delays), S_OK);
        return static_cast<WeaponDelays*>(delays);
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
    }
    void SendInt(const char* name, int32_t value)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(handle, value)) << name;
    }
    // One beat is 100 ms of logical time. The time is moved on before the pass, so tests can count
    // delays in beats: 3000 ms are 30 of them.
    void Beat() { m_Tasks->Pass(m_Time += 100); }
    // Needs a closed panel, since the same key also closes it. The key only files a request; the
    // beat carries it out. A failed ASSERT leaves this helper but not the test that called it.
    void OpenPanel()
    {
        Send("Input.OpenPanelPressed");
        Beat();
        ASSERT_TRUE(m_Panel->IsOpen());
    }
    void MoveTo(int32_t row, int32_t column)
    {
        // MoveHighlight takes steps, so the target is turned into a difference: from (1, 0) to (3,
        // 2) it is 2 and 2. Unlike the menu keys it also lands on cells with nothing to choose,
        // which tests of unusable weapons need.
        m_Panel->MoveHighlight(row - m_Panel->GetRow(), column - m_Panel->GetColumn());
    }
    // Call it before the action under test: broadcasts sent before the registration are not
    // counted.
    WeaponPanelListener* Listen(const char* name)
    {
        WeaponPanelListener* listener = Make<WeaponPanelListener>();
        EXPECT_EQ(ZNRegisterInterest(listener, name, &listener->m_Interest), S_OK);
        return listener;
    }

    // Not owned: the task manager holds the panel, and TearDown clears this pointer before the
    // base takes the tasks down.
    ZNWeaponPanelLogicEntity* m_Panel = nullptr;
    uint32_t m_Time = 1000;
};

TEST_F(WeaponPanelFixture, TwoOpenRequestsBeforeTheBeatOpenThePanelOnce)
{
    WeaponPanelListener* opened = Listen("GameLogic.WeaponPanelOpened");
    EXPECT_EQ(ZNWeaponPanelLogicEntity::Get(), m_Panel);
    EXPECT_EQ(ZNDataIntOr("WeaponsPanel.GribNotJumping", 0), 1);
    EXPECT_EQ(m_Panel->GetHighlightedWeapon(), kWeaponUndefined); // closed
    Send("Input.OpenPanelPressed");
    Send("Input.OpenPanelPressed");
    EXPECT_FALSE(m_Panel->IsOpen()); // only on the beat
    Beat();
    EXPECT_TRUE(m_Panel->IsOpen());
    // The fallback given to ZNDataIntOr is the opposite of the expected value here and in the
    // other checks of this entry, so a missing entry fails the test instead of passing by default.
    EXPECT_EQ(ZNDataIntOr("WeaponPanel.Open", 0), 1);
    EXPECT_EQ(m_Panel->GetView().title, "Weapons");
    // Each beat takes one waiting request. This one must not count as a second press of the
    // toggle, which would close the panel, nor announce the opening again.
    Beat(); // the second request finds it open
    EXPECT_TRUE(m_Panel->IsOpen());
    EXPECT_EQ(opened->m_Heard, 1);
    EXPECT_EQ(m_Panel->GetHighlightedWeapon(), kWeaponBazooka);
    // The key toggles.
    Send("Input.OpenPanelPressed");
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
    EXPECT_EQ(ZNDataIntOr("WeaponPanel.Open", 1), 0);
}

TEST_F(WeaponPanelFixture, ThePanelStaysShutWhenItMayNotOpen)
{
    const struct
    {
        const char* name;
        int32_t activeGrib;
        bool disabled;
    } cases[] = {{"no Grib has the turn", -1, false}, {"weapon change is off", 2, true}};
    for (const auto& c : cases) {
        // The request is made while the condition already holds, so it is the beat that has to
        // refuse it.
        ASSERT_EQ(ZNSetDataInt("ActiveGribIndex", c.activeGrib), S_OK);
        if (c.disabled)
            Send("Weapon.DisableWeaponChange");
        Send("Input.OpenPanelPressed");
        Beat();
        EXPECT_FALSE(m_Panel->IsOpen()) << c.name;
        // The start of a turn also lifts the ban on changing weapons; without it the second case
        // would still block OpenPanel() below.
        Send("GameLogic.Turn.Started"); // allowed again
    }
    // Turning weapon change off while open closes it on the next beat.
    ASSERT_EQ(ZNSetDataInt("ActiveGribIndex", 2), S_OK);
    OpenPanel();
    Send("Weapon.DisableWeaponChange");
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
}

TEST_F(WeaponPanelFixture, AComputerTeamsTurnTakesNoPanelInputAndClosesAPanelLeftOpen)
{
    EXPECT_EQ(m_Manager->AddResource(XString("Game.Scope"), int32_t(0), kMatchSection, 0), S_OK);
    ZefPtr<ReplayMessageStoreService> store(
        static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
    // With the store running, a choice made for the computer would be recorded and come back as
    // Weapon.DelayedPanelChanged. That gives the zero count at the end its meaning.
    ASSERT_NE(m_Tasks->m_Manager->AddTask(store.Get()), kNoTask);
    WeaponPanelListener* opened = Listen("GameLogic.WeaponPanelOpened");
    WeaponPanelListener* recorded = Listen("Weapon.DelayedPanelChanged");
    OpenPanel(); // a person's turn ran out with the panel open
    ZNGetTeamData(1)->SetIsAIControlled(true);
    // Every key and the mouse only close it; nothing is chosen for the computer's Grib.
    for (const char* input : {"Input.Menu.Right", "Input.Menu.Down", "Input.MouseMoved", "Input.Menu.Select",
                              "Input.LeftMousePressed", "Input.OpenPanelPressed"})
        Send(input);
    // Checked before the beat: the keys and the mouse must already have been ignored, not merely
    // followed by a close.
    EXPECT_EQ(m_Panel->GetRow(), 0);
    EXPECT_EQ(m_Panel->GetColumn(), 0);
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
    EXPECT_EQ(ZNDataIntOr("WeaponPanel.Open", 1), 0);
    for (int i = 0; i < 3; ++i) {
        Send("Input.OpenPanelPressed");
        Beat();
    }
    EXPECT_FALSE(m_Panel->IsOpen());
    EXPECT_EQ(recorded->m_Heard, 0);
    EXPECT_EQ(ZNGetGribData(2)->GetWeaponIndex(), kWeaponBazooka);
    // The next person's turn opens it again.
    ZNGetTeamData(1)->SetIsAIControlled(false);
    OpenPanel();
    // One for the opening at the start and one for this turn; the three presses during the
    // computer's turn added none.
    EXPECT_EQ(opened->m_Heard, 2);
}

TEST_F(WeaponPanelFixture, EachButtonShowsWhetherItsWeaponCanBeUsedNow)
{
    OpenPanel();
    const struct
    {
        const char* name;
        int32_t row, column;
        bool available, selectable;
        uint8_t alpha;
        int32_t delay;
        const char* label; // the whole name, never cut short
    } cases[] = {
        {"unlimited bazooka", 0, 0, true, true, 255, 0, "Bazooka"},
        {"grenades of Grib and team", 1, 0, true, true, 255, 0, "Grenade"},
        {"delayed sheep", 3, 2, true, false, ZNWeaponPanelLogicEntity::kFaintAlpha, 2, "Text.kWeaponSheepNOT FOUND"},
        {"girder of the allied group", 5, 4, true, true, 255, 0, "Text.kUtilityGirderNOT FOUND"},
        {"homing missile the Grib may not use", 0, 1, false, false, 255, 0, ""},
        {"none of it", 0, 2, false, false, 255, 0, ""},
        {"empty cell", 6, 5, false, false, 255, 0, ""},
    };
    for (const auto& c : cases) {
        // Cells lie row after row, six to a row: the sheep at (3, 2) is cell 20 and the girder at
        // (5, 4) is cell 34. Only a weapon that is there but cannot be chosen goes faint; an
        // unavailable cell keeps alpha 255 and an empty label.
        const WeaponPanelView::Cell& cell = m_Panel->GetView().cells[c.row * kWeaponPanelColumns + c.column];
        EXPECT_EQ(cell.available, c.available) << c.name;
        EXPECT_EQ(cell.selectable, c.selectable) << c.name;
        EXPECT_EQ(cell.alpha, c.alpha) << c.name;
        EXPECT_EQ(cell.delay, c.delay) << c.name;
        EXPECT_EQ(cell.label, c.label) << c.name;
        // A long name is fitted by scaling it down from kLabelHeight, which is why the labels
        // above can be expected whole.
        EXPECT_LE(cell.labelScale, WeaponPanelView::kLabelHeight) << c.name;
    }
}

TEST_F(WeaponPanelFixture, TheNameLineShowsTheHighlightedWeaponAndItsCount)
{
    // A single-digit count, to set beside the 12 grenades: one digit is drawn at 24, two at 16.8.
    ZNGetGribInventory(2)->SetAmount(kWeaponDynamite, 3);
    OpenPanel();
    const struct
    {
        const char* name;
        int32_t row, column;
        const char* text;
        const char* ammo;
        float ammoScale;
    } cases[] = {
        {"unlimited: no count", 0, 0, "Bazooka", "", 0.0f},
        {"twelve: the narrow digits", 1, 0, "Grenade", "12", 16.8f},
        {"a name missing from the language", 3, 1, "Text.kWeaponDynamiteNOT FOUND", "3", 24.0f},
        {"delayed", 3, 2, "Delayed", "", 0.0f},
        {"unusable", 0, 1, "", "", 0.0f},
        {"empty cell", 6, 4, "", "", 0.0f},
    };
    for (const auto& c : cases) {
        MoveTo(c.row, c.column);
        const WeaponPanelView& view = m_Panel->GetView();
        EXPECT_EQ(view.name, c.text) << c.name;
        EXPECT_EQ(view.ammo, c.ammo) << c.name;
        // A scale of 0 in the table marks a line without a count, where the scale has no meaning
        // and is not compared.
        if (c.ammoScale > 0.0f) {
            EXPECT_FLOAT_EQ(view.ammoScale, c.ammoScale) << c.name;
        }
        // The name moves aside by 14 only when a count stands next to it; otherwise it stays
        // centred at 0.
        EXPECT_FLOAT_EQ(view.nameShift, view.ammo.empty() ? 0.0f : 14.0f) << c.name;
    }
}

TEST_F(WeaponPanelFixture, TheHighlightWrapsAtTheEdgesAndFollowsTheMouse)
{
    OpenPanel();
    const struct
    {
        int32_t rowStep, columnStep;
        int32_t row, column;
    } moves[] = {{-1, 0, 6, 0}, {0, -1, 6, 5}, {1, 0, 0, 5}, {0, 1, 0, 0}, {2, 3, 2, 3}};
    // The steps build on each other in a grid of 7 rows and 6 columns: up from row 0 gives 6, left
    // from column 0 gives 5, then one down and one right lead back to (0, 0).
    for (const auto& m : moves) {
        m_Panel->MoveHighlight(m.rowStep, m.columnStep);
        EXPECT_EQ(m_Panel->GetRow(), m.row);
        EXPECT_EQ(m_Panel->GetColumn(), m.column);
    }
    EXPECT_EQ(m_Panel->GetHighlightedWeapon(), kWeaponAirstrike);
    // The menu keys step over cells with nothing to choose: column 3 has none, so up stays.
    Send("Input.Menu.Up");
    EXPECT_EQ(m_Panel->GetRow(), 2);
    EXPECT_EQ(m_Panel->GetColumn(), 3);
    // The mouse: 46 units a column from the left, 50 a row down from 186; wild positions stay in.
    const struct
    {
        float x, y;
        int32_t row, column;
    } points[] = {{100.0f, 120.0f, 1, 2}, {-50.0f, 500.0f, 0, 0}, {1e9f, -1e9f, 6, 5}};
    // Worked through: x 100 / 46 is column 2 and (186 - 120) / 50 is row 1. The point (-50, 500)
    // falls below zero both ways and is held at (0, 0); the last one is held at the far corner (6,
    // 5). The mouse may rest on unusable cells.
    for (const auto& p : points) {
        MessageNameHandle moved("Input.MouseMoved");
        EXPECT_TRUE(ZNBroadcastMessage<TwoFloatMessage>(moved, p.x, p.y));
        EXPECT_EQ(m_Panel->GetRow(), p.row);
        EXPECT_EQ(m_Panel->GetColumn(), p.column);
    }
}

// The Grib can use the bazooka (0, 0), grenades (1, 0), landmines (3, 0), the delayed sheep
// (3, 2) and the girder (5, 4): the menu keys go from one to the next and never rest on a cell
// that shows nothing.
TEST_F(WeaponPanelFixture, TheMenuKeysStepOnlyOnWeaponsTheGribCanUse)
{
    OpenPanel();
    const struct
    {
        const char* key;
        int32_t row, column;
    } presses[] = {
        {"Input.Menu.Down", 1, 0}, {"Input.Menu.Down", 3, 0},  {"Input.Menu.Down", 0, 0},
        {"Input.Menu.Up", 3, 0},   {"Input.Menu.Right", 3, 2}, {"Input.Menu.Right", 3, 0},
        {"Input.Menu.Left", 3, 2}, {"Input.Menu.Up", 3, 2},    {"Input.Menu.Down", 3, 2},
    };
    // Each press starts where the last one ended. Down from (3, 0) finds nothing in rows 4 to 6
    // and wraps to the bazooka; Right from (3, 0) skips the dynamite nobody owns. In column 2 the
    // sheep is the only weapon, so Up and Down leave the highlight alone.
    for (const auto& p : presses) {
        Send(p.key);
        EXPECT_EQ(m_Panel->GetRow(), p.row) << p.key;
        EXPECT_EQ(m_Panel->GetColumn(), p.column) << p.key;
        EXPECT_TRUE(m_Panel->GetView().cells[p.row * kWeaponPanelColumns + p.column].available) << p.key;
    }
    // The delayed sheep may be looked at but not chosen: its name line says so.
    EXPECT_EQ(m_Panel->GetView().name, "Delayed");
    // Reaching the girder: row 5 from the bazooka's column is empty of usable weapons but for it.
    MoveTo(5, 0);
    Send("Input.Menu.Right");
    EXPECT_EQ(m_Panel->GetColumn(), 4);
}

TEST_F(WeaponPanelFixture, ThePanelOpensOnAWeaponTheGribCanUse)
{
    // With the bazooka gone, the usual starting cell (0, 0) has nothing to choose, and the search
    // moves on to the grenades.
    ZNGetTeamInventory(1)->SetAmount(kWeaponBazooka, 0);
    OpenPanel();
    EXPECT_EQ(m_Panel->GetRow(), 1);
    EXPECT_EQ(m_Panel->GetColumn(), 0);
    EXPECT_EQ(m_Panel->GetHighlightedWeapon(), kWeaponGrenade);
}

// The turn's end closes the panel at once, whoever plays next, and an open request made in the
// old turn does not open it in the new one.
TEST_F(WeaponPanelFixture, TheTurnsEndClosesThePanel)
{
    WeaponPanelListener* closed = Listen("GameLogic.WeaponPanelClosed");
    for (const char* end : {"GameLogic.Turn.Ended", "GameLogic.Turn.Started"}) {
        OpenPanel();
        Send(end);
        // No beat in between: unlike the close key, the turn messages act at once. The beat that
        // follows shows that no leftover request opens the panel again.
        EXPECT_FALSE(m_Panel->IsOpen()) << end;
        EXPECT_EQ(ZNDataIntOr("WeaponPanel.Open", 1), 0) << end;
        Beat();
        EXPECT_FALSE(m_Panel->IsOpen()) << end;
    }
    EXPECT_EQ(closed->m_Heard, 2);
    // Pressed in the turn's last moments: dropped with the turn.
    Send("Input.OpenPanelPressed");
    EXPECT_EQ(m_Panel->GetPendingOpens(), 1);
    Send("GameLogic.Turn.Ended");
    ZNGetTeamData(1)->SetIsAIControlled(true); // the computer plays next
    Send("GameLogic.Turn.Started");
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
    // The request was thrown away, not just refused, so it cannot open the panel in some later
    // turn.
    EXPECT_EQ(m_Panel->GetPendingOpens(), 0);
    // A closed panel takes the turn's end quietly.
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(closed->m_Heard, 2);
}

TEST_F(WeaponPanelFixture, TheClockShowsTheTurnSecondsRoundedUp)
{
    OpenPanel();
    const struct
    {
        int32_t ms, tens, units;
    } cases[] = {{99500, 9, 9}, {500000, 9, 9}, {3200, 0, 4}, {3000, 0, 3}, {0, 0, 0}, {-2500, 0, 0}};
    for (const auto& c : cases) {
        // The view is refreshed on the beat, so the new time needs one before it can be read. 3200
        // ms round up to 4 and 3000 stay 3; 99500 would round to 100 but two digits stop at 99,
        // and a negative time shows 0.
        ASSERT_EQ(ZNSetDataInt("TurnTimeRemaining", c.ms), S_OK);
        Beat();
        EXPECT_EQ(m_Panel->GetView().clockTens, c.tens) << c.ms;
        EXPECT_EQ(m_Panel->GetView().clockUnits, c.units) << c.ms;
    }
}

TEST_F(WeaponPanelFixture, AChoiceTakesEffectWhenItsRecordComesBack)
{
    EXPECT_EQ(m_Manager->AddResource(XString("Game.Scope"), int32_t(0), kMatchSection, 0), S_OK);
    ZefPtr<ReplayMessageStoreService> store(
        static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(store.Get()), kNoTask);
    WeaponPanelListener* chosen = Listen("Weapon.PreSelected");
    OpenPanel();
    MoveTo(1, 0);
    // Select() only records the choice and files a close. The Grib's weapon changes when the
    // record is delivered during the next beat, the same path a choice takes on every machine.
    m_Panel->Select();
    EXPECT_EQ(m_Panel->GetPendingCloses(), 1);
    EXPECT_EQ(chosen->m_Heard, 0); // nothing until the record comes back
    EXPECT_EQ(ZNGetGribData(2)->GetWeaponIndex(), kWeaponBazooka);
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
    EXPECT_EQ(ZNGetGribData(2)->GetWeaponIndex(), kWeaponGrenade);
    EXPECT_EQ(chosen->m_Heard, 1);

    // A forged id changes nothing.
    for (int32_t forged : {-5, int32_t(kWeaponUndefined), 1 << 30})
        SendInt("Weapon.DelayedPanelChanged", forged);
    // A negative id, the undefined one and one far past the weapons are each dropped before the
    // Grib is touched, and no Weapon.PreSelected goes out.
    EXPECT_EQ(ZNGetGribData(2)->GetWeaponIndex(), kWeaponGrenade);
    EXPECT_EQ(chosen->m_Heard, 1);
}

// The machines of a network game, as the weapon panel asks them: whether the current team plays here.
class PanelTestNet final : public NetService
{
public:
    explicit PanelTestNet(bool currentTeamHere) : m_CurrentTeamHere(currentTeamHere) {}
    // The one answer the cases vary; the rest of the service stays idle so that nothing else holds
    // up the match.
    bool IsCurrentTeamLocal() override { return m_CurrentTeamHere; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}

private:
    bool m_CurrentTeamHere;
};

// A recorded choice comes back on every machine at the same logical time; a pause menu open on one
// of them (the chooser's or another's) must not keep it from there, or the machines' matches part.
// It takes effect and closes the open panel alike, paused or not.
TEST_F(WeaponPanelFixture, AChoiceTakesEffectOnEveryMachinePauseMenuOrNot)
{
    EXPECT_EQ(m_Manager->AddResource(XString("Game.Scope"), int32_t(0), kMatchSection, 0), S_OK);
    WeaponPanelListener* chosen = Listen("Weapon.PreSelected");
    const struct
    {
        const char* Machine;
        bool NetworkGame;
        bool CurrentTeamHere;
        bool Paused;
        WeaponNameEnum Weapon;
    } cases[] = {
        {"a local game, paused", false, false, true, kWeaponGrenade},
        {"the chooser's machine, paused", true, true, true, kWeaponBazooka},
        {"another machine, paused", true, false, true, kWeaponGrenade},
        {"the chooser's machine", true, true, false, kWeaponBazooka},
        {"another machine", true, false, false, kWeaponGrenade},
    };
    // Runs on over the cases, so each must add exactly one announcement. The weapons alternate
    // too, starting from the bazooka the Grib holds, so a choice that was ignored would leave the
    // wrong weapon behind.
    int heard = 0;
    for (const auto& c : cases) {
        std::unique_ptr<PanelTestNet> net;
        // Nobody is handed this object: the case counts as a network game for as long as it
        // exists, and it goes at the end of the pass.
        if (c.NetworkGame)
            net = std::make_unique<PanelTestNet>(c.CurrentTeamHere);
        OpenPanel();
        ASSERT_TRUE(m_Panel->IsOpen()) << c.Machine;
        // Set after the panel has opened, so the case tests the returning record and not the key
        // press.
        InputTranslationService::SetPauseMenuShown(c.Paused);
        // Delivers the record directly, as it would come back, without a Select() on this machine;
        // another machine never made the choice itself.
        SendInt("Weapon.DelayedPanelChanged", c.Weapon);
        EXPECT_EQ(ZNGetGribData(2)->GetWeaponIndex(), c.Weapon) << c.Machine;
        EXPECT_EQ(chosen->m_Heard, ++heard) << c.Machine;
        EXPECT_EQ(m_Panel->GetPendingCloses(), 1) << c.Machine;
        Beat();
        EXPECT_FALSE(m_Panel->IsOpen()) << c.Machine;
        // The next case opens the panel by key and must start without the menu.
        InputTranslationService::SetPauseMenuShown(false);
    }
}

TEST_F(WeaponPanelFixture, WhatCannotBeChosenIsNotRecorded)
{
    OpenPanel();
    const struct
    {
        const char* name;
        int32_t row, column;
        int32_t turnMs;
    } cases[] = {
        {"delayed sheep", 3, 2, 30000}, {"unusable homing missile", 0, 1, 30000},
        {"empty cell", 6, 5, 30000},    {"girder at 500 ms", 5, 4, 500},
        {"girder at 0 ms", 5, 4, 0},
    };
    // Each case fails for its own reason: the first three have plenty of time, while the girder is
    // selectable and fails on time alone. Exactly 500 ms is still too little.
    for (const auto& c : cases) {
        ASSERT_EQ(ZNSetDataInt("TurnTimeRemaining", c.turnMs), S_OK);
        MoveTo(c.row, c.column);
        m_Panel->Select();
        EXPECT_EQ(m_Panel->GetPendingCloses(), 0) << c.name;
    }
    // The highlight is still on the girder from the last case, so one more millisecond is the only
    // difference.
    ASSERT_EQ(ZNSetDataInt("TurnTimeRemaining", 501), S_OK);
    m_Panel->Select(); // the girder with time to build
    EXPECT_EQ(m_Panel->GetPendingCloses(), 1);
}

TEST_F(WeaponPanelFixture, ANailedDownGribCannotChooseWhatNeedsItsTail)
{
    // Set before the panel opens, so that the first view already takes it into account.
    ZNGetGribData(2)->SetFlags(0x20);
    EXPECT_TRUE(ZNWeaponPanelLogicEntity::IsWeaponBlocked(kWeaponBazooka)); // no properties: not allowed
    OpenPanel();
    EXPECT_FALSE(m_Panel->GetView().cells[0].selectable);
    EXPECT_EQ(m_Panel->GetView().cells[0].alpha, ZNWeaponPanelLogicEntity::kFaintAlpha);
    // IsWeaponBlocked reads the Grib's flags on each call, so the change shows without a beat.
    ZNGetGribData(2)->SetFlags(0);
    EXPECT_FALSE(ZNWeaponPanelLogicEntity::IsWeaponBlocked(kWeaponBazooka));
}

TEST_F(WeaponPanelFixture, TheHelpPanelIsAskedForOnEveryBeatOnceTheDelayHasPassed)
{
    WeaponPanelListener* help = Listen("WeaponHelpPanel.Open");
    WeaponPanelListener* helpClose = Listen("WeaponHelpPanel.Close");
    OpenPanel(); // no scheme: 3000 ms
    // Thirty beats bring the time to exactly 3000 ms, which is not yet past the delay. Beats 31
    // and 32 then ask once each, giving 2.
    for (int beat = 0; beat < 30; ++beat)
        Beat();
    EXPECT_EQ(help->m_Heard, 0);
    Beat();
    Beat();
    EXPECT_EQ(help->m_Heard, 2);
    Send("Input.ClosePanelPressed");
    Beat();
    EXPECT_EQ(helpClose->m_Heard, 1);
}

TEST_F(WeaponPanelFixture, TheHelpFollowsTheHighlightWithinABeatAndEmptiesOnClosing)
{
    ZNWeaponHelpPanelLogicEntity* help = ZNWeaponHelpPanelLogicEntity::Get();
    ASSERT_NE(help, nullptr); // the panel's child
    auto helpText = [&] {
        const char* value = nullptr;
        EXPECT_EQ(ZNGetDataString("ZND.WeaponHelpText", &value), S_OK);
        // A std::string must not be built from a null pointer, so a missing value becomes an empty
        // text.
        return std::string(value != nullptr ? value : "");
    };
    OpenPanel();
    MoveTo(0, 1); // the homing missile the Grib may not use
    // The panel asks for the help on beat 31, and the help opens on a beat of its own after that.
    // The limit of 33 ends the loop if it never does.
    for (int beat = 0; beat < 33 && !help->IsOpen(); ++beat)
        Beat();
    ASSERT_TRUE(help->IsOpen());
    Beat();
    EXPECT_EQ(help->GetShownWeapon(), kWeaponHomingMissile);
    // An unusable weapon is still tracked as the shown one, but the title falls back to the
    // general one instead of naming it.
    EXPECT_EQ(help->GetTitle(), "Help");
    EXPECT_EQ(helpText(), "");
    MoveTo(0, 0);
    Beat();
    EXPECT_EQ(help->GetTitle(), "Bazooka");
    EXPECT_EQ(helpText(), "Charge and fire.");
    // A weapon without help keeps the last help shown.
    MoveTo(1, 0);
    Beat();
    EXPECT_EQ(help->GetTitle(), "Grenade");
    EXPECT_EQ(helpText(), "Charge and fire.");
    Send("Input.ClosePanelPressed");
    Beat();
    EXPECT_FALSE(m_Panel->IsOpen());
    EXPECT_FALSE(help->IsOpen());
    EXPECT_EQ(helpText(), "");
    // A close before the help opened cancels the opening.
    Send("WeaponHelpPanel.Open");
    Send("WeaponHelpPanel.Close");
    // Both messages arrive before the help's next beat, so the close has to withdraw the waiting
    // request; otherwise this beat would open the help.
    Beat();
    EXPECT_FALSE(help->IsOpen());
}

} // namespace
