/*
 * Builds the small running game that the rules tests share: match data, a message registry, and a
 * listener that writes selected broadcasts down as text. SetUp registers the message names before
 * the listener signs up for them, since signing up needs their ids. A test then sends messages by
 * name, moves time on with Pass or RunUntil, and reads the outcome from the data values or by
 * counting heard lines. TearDown undoes this in order and checks that no active object
 * registrations remain.
 */
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstring>

// Supplies the class object through which SetUp creates the listener, with Service as its parent.
ZEF_IMPLEMENT_CLASS(HeardListener, Service)

namespace {

// Names the rules and these tests use (all of the program's vocabulary).
const char* const kMessageNames[] = {"Timer.StartGame",
                                     "Timer.EndGame",
                                     "GameLogic.PauseGame",
                                     "GameLogic.ResumeGame",
                                     "Timer.StartTurn",
                                     "Timer.EndTurn",
                                     "Timer.StartHotSeatTimer",
                                     "Timer.EndHotSeatTimer",
                                     "Timer.StartRetreatTimer",
                                     "Timer.EndRetreatTimer",
                                     "Timer.StartPostActivity",
                                     "Input.SomeInputFrom",
                                     "GameLogic.DoubleTurnTime",
                                     "GameLogic.RoundTime.Pause",
                                     "GameLogic.RoundTime.Resume",
                                     "GameLogic.TurnTime.Pause",
                                     "GameLogic.TurnTime.Resume",
                                     "GameLogic.Turn.Started",
                                     "Timer.GameTimedOut",
                                     "Timer.TurnTimedOut",
                                     "Timer.HotSeatTimedOut",
                                     "Timer.PostActivityTimedOut",
                                     "Timer.RetreatTimedOut",
                                     "Acting.Trigger",
                                     "GameLogic.NoActivity",
                                     "Stats.Update",
                                     nullptr};

// The broadcasts the listener writes down.
const char* const kHeardNames[] = {
    "Timer.GameTimedOut",      "Timer.TurnTimedOut",  "Timer.HotSeatTimedOut",  "Timer.PostActivityTimedOut",
    "Timer.RetreatTimedOut",   "Acting.Trigger",      "GameLogic.NoActivity",   "Stats.Update",
    "Tweaks.Updated",          "Grib.GoodShot",       "Comment.NewWeaponAvail", "CrateSpy.UpdateTexts",
    "Weapon.PreSelected",      "ZNMsg.CreatePopUp",   "FCS.QuitAttractMode",    "GameLogic.QuitGame",
    "AI.PopulatePathingNodes", "Stats.PresentAwards", "Stats.Populate.Round",   "Stats.Populate.Match",
    "GameLogic.GotoFrontEnd",  "FE.PreviousMenu",     "ZNMsg.SetupData",        "FCS.QuitApp",
    "Camera.Disable"};

// The data values of the clocks and the registry, all 0 at the start.
const char* const kIntValues[] = {"ObjectCount.Active",
                                  "RoundTime",
                                  "TurnTime",
                                  "HotSeatTime",
                                  "PostActivityTime",
                                  "RetreatTime",
                                  "RoundTimeRemaining",
                                  "TurnTimeRemaining",
                                  "HotSeatTimeRemaining",
                                  "PostActivityTimeRemaining",
                                  "RetreatTimeRemaining",
                                  "ClockDisplayMode",
                                  "Turn.Boring",
                                  "Turn.PayloadFired"};

} // namespace

// Turns a registered message into its name, followed for some names by the payload's values, and
// stores that line for Count(). A Stats.Update carrying 5, 0 and 2 becomes "Stats.Update 5 0 2".
ZefResult HeardListener::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    const char* name = nullptr;
    // The order matters: messages without the registered bit have no name to look up, and the
    // registry may already be gone while tasks are being removed.
    if ((id & kMsgRegisteredBit) != 0 && MessageRegistrationService::Get() != nullptr &&
        ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)) && name != nullptr) {
        std::string heard = name;
        if (std::strcmp(name, "Acting.Trigger") == 0) {
            // The cast relies on the name alone, so whoever sends this message must send an
            // ActingTriggerMessage. The same holds for the other payload casts below.
            const auto* acting = static_cast<const ActingTriggerMessage*>(message);
            heard += " " + std::to_string(acting->m_Event) + " " + std::to_string(acting->m_Actor);
        } else if (std::strcmp(name, "ZNMsg.CreatePopUp") == 0) {
            heard += " " + std::to_string(static_cast<const IntMessage*>(message)->GetValue());
        } else if (std::strcmp(name, "Camera.Disable") == 0) {
            // The camera's name becomes part of the line, as in "Camera.Disable Blimp". A missing
            // text leaves just the name and a trailing space.
            const char* camera = ZefMessageText(message);
            heard += std::string(" ") + (camera != nullptr ? camera : "");
        } else if (std::strcmp(name, "Stats.Update") == 0) {
            int32_t value = 0, source = 0, kind = 0;
            static_cast<const ThreeIntMessage*>(message)->GetValues(value, source, kind);
            heard += " " + std::to_string(value) + " " + std::to_string(source) + " " + std::to_string(kind);
        }
        m_Heard.push_back(heard);
    }
    // Writing a message down does not use it up; the base class still handles it.
    return Service::HandleMessage(message);
}

void RulesFixture::SetUp()
{
    GameDataFixture::SetUp();
    AddMatch();
    for (const char* name : kIntValues)
        ASSERT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK) << name;
    ASSERT_EQ(m_Manager->AddResource(XString("ElapsedRoundTime"), uint32_t(0), kMatchSection, 0), S_OK);
    // Starts at -1 and not 0, because 0 is a valid Grib slot and would claim that a Grib had
    // already been active.
    ASSERT_EQ(m_Manager->AddResource(XString("LastActiveGribIndex"), int32_t(-1), kMatchSection, 0), S_OK);
    AddRecord<DamageStatsContainer>("RecentDamage");

    // The registry has to be a live task before the catalogue is registered and before the
    // listener signs up.
    m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_Registry.Get());
    // The program's whole vocabulary first, so every test gives every name the same id.
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Registry.Get()), kZNMessageCount);
    for (const char* const* name = kMessageNames; *name != nullptr; ++name) {
        int16_t id = -1;
        // Only checks that the name is known; the id itself is not kept, since Send() looks it up
        // again.
        ASSERT_EQ(m_Registry->FindMessage(*name, &id), S_OK) << *name;
    }
    m_Listener = static_cast<HeardListener*>(HeardListener::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_Listener.Get());
    for (const char* name : kHeardNames) {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        // Each interest gets its own new element, which the registration fills in. The elements
        // must live as long as the listener should hear the message.
        m_Listener->m_Interests.emplace_back();
        const uint16_t interest = uint16_t(id);
        ASSERT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &interest, &m_Listener->m_Interests.back()), S_OK);
    }
}

void RulesFixture::TearDown()
{
    // These three are global settings a test may have changed, so they are reset for whichever
    // test runs next.
    ZNSetCameraDirector(nullptr);
    ZNSetGribManagerView(nullptr);
    ZNSetGunBetweenShots(false);
    // The interests are given up while the registry and the listener still exist; both are let go
    // only further down.
    m_Listener->m_Interests.clear();
    m_Kernel.m_Manager->RemoveAllTasks();
    m_Listener = nullptr;
    m_Registry = nullptr;
    // Comes after the tasks are removed, so objects that sign off on removal have had their
    // chance, and before the base tear-down takes the data away.
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u) << "a test left registrations behind";
    GameDataFixture::TearDown();
}

// Runs one kernel pass at an absolute time, not a step length. The time is remembered, so callers
// can go on with Pass(m_Time + 20).
void RulesFixture::Pass(uint32_t timeMs)
{
    m_Time = timeMs;
    m_Kernel.Pass(timeMs);
}

// Takes whole steps only and never passes the target: from 0 to 1050 with steps of 100 it stops at
// 1000. The step must be above zero, or the loop would not end.
void RulesFixture::RunUntil(uint32_t timeMs, uint32_t stepMs)
{
    while (m_Time + stepMs <= timeMs)
        Pass(m_Time + stepMs);
}

// Sends a bare message with no payload. It is therefore unfit for names whose handlers cast to a
// message with values, such as "Acting.Trigger", which the listener itself reads that way. An
// unknown name fails the test and nothing is sent.
void RulesFixture::Send(const char* name)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    TaskMessage message{uint16_t(id)};
    EXPECT_EQ(MessageRegistrationService::SendMessage(&message), S_OK);
}

// If the read fails, the odd start value comes back, so the caller's own comparison is unlikely to
// pass by accident.
int32_t RulesFixture::Int(const char* name) const
{
    int32_t value = -12345;
    EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
    return value;
}

// A failed write is reported with the value's name and the test carries on.
void RulesFixture::SetInt(const char* name, int32_t value)
{
    EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name;
}

// Compares whole lines, payload included: asking for "Camera.Disable" does not count
// "Camera.Disable Blimp".
int RulesFixture::Count(const std::string& heard) const
{
    return int(std::count(Heard().begin(), Heard().end(), heard));
}

void RulesFixture::AddInt(const char* name, int32_t value)
{
    ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
}

// Separate from AddInt because the argument's type selects the AddResource overload, and so
// whether the value is stored as signed or unsigned.
void RulesFixture::AddUnsigned(const char* name, uint32_t value)
{
    ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
}

void RulesFixture::AddFloat(const char* name, float value)
{
    ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
}

void RulesFixture::AddString(const char* name, const char* text)
{
    ASSERT_EQ(m_Manager->AddResource(XString(name), text, kMatchSection, 0), S_OK) << name;
}

float RulesFixture::Float(const char* name) const
{
    float value = -12345.0f;
    EXPECT_EQ(ZNGetDataFloat(name, &value), S_OK) << name;
    return value;
}

// Returns a copy, so the text stays valid after the data value is changed or removed. A failed
// read gives an empty string.
std::string RulesFixture::Text(const char* name) const
{
    const char* text = "";
    EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
    return text;
}

void RulesFixture::SetFloat(const char* name, float value)
{
    EXPECT_EQ(ZNSetDataFloat(name, value), S_OK) << name;
}

void RulesFixture::SetText(const char* name, const char* text)
{
    EXPECT_EQ(ZNSetDataString(name, text), S_OK) << name;
}
