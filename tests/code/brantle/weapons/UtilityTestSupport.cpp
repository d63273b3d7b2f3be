#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

namespace {

constexpr uint32_t kSection = 14;

} // namespace

// An int message's value is noted before delivery, so it is recorded even when no Grib is set and
// the call fails.
ZefResult OneGribWorld::SendMessageToActiveGrib(TaskMessage* message)
{
    if (const auto* value = dynamic_cast<const IntMessage*>(message))
        m_Overrides.push_back(value->GetValue());
    return m_Grib != nullptr ? m_Grib->HandleMessage(message) : E_FAIL;
}

UtilityFixture::UtilityFixture(std::initializer_list<const char*> heard)
{
    SetWeaponWorld(&m_World);
    SetPayloadGraphicWorld(&m_Graphics);
    m_Listener = MakeTask<LogicAlpha>("utility listener");
    m_Listener->m_Log = false;
    m_Manager->AddTask(m_Listener.Get());
    for (const char* name : heard) {
        uint16_t id = Id(name);
        m_ListenerInterests.emplace_back();
        EXPECT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &id, &m_ListenerInterests.back()), S_OK) << name;
    }
    m_Listener->m_OnMessage = [this](RecordingTask<LogicEntity>*, TaskMessage* message) {
        const char* name = nullptr;
        if (ZefSucceeded(m_Registry->GetMessageName(message->GetId(), &name)) && name != nullptr) {
            std::string text = name;
            if (const auto* value = dynamic_cast<const IntMessage*>(message))
                text += " " + std::to_string(value->GetValue());
            // The comment is read while the broadcast is being handled, since the data value may
            // be overwritten before the test looks.
            if (text == "CommentaryPanel.CrateText") {
                const char* comment = nullptr;
                if (ZefSucceeded(ZNGetDataString("CommentaryPanel.Comment", &comment)))
                    text += std::string(" ") + comment;
            }
            m_UtilityHeard.push_back(text);
        }
        return S_OK;
    };
}

// Interests go before the listener they belong to, and the world pointers are cleared before the
// members they point at are destroyed.
UtilityFixture::~UtilityFixture()
{
    m_ListenerInterests.clear();
    m_Manager->RemoveAllTasks();
    m_Listener.Reset();
    SetPayloadGraphicWorld(nullptr);
    SetWeaponWorld(nullptr);
}

// Setting fails when the bank has no such value, and only then is it added; a second call with the
// same name takes the first path.
void UtilityFixture::SetValue(const char* name, float value)
{
    if (ZefFailed(ZNSetDataFloat(name, value))) {
        EXPECT_EQ(m_Data->AddResource(XString(name), value, kSection, 0), S_OK) << name;
    }
}

void UtilityFixture::SetValue(const char* name, int32_t value)
{
    if (ZefFailed(ZNSetDataInt(name, value))) {
        EXPECT_EQ(m_Data->AddResource(XString(name), value, kSection, 0), S_OK) << name;
    }
}

void UtilityFixture::SetValue(const char* name, const char* text)
{
    if (ZefFailed(ZNSetDataString(name, text))) {
        EXPECT_EQ(m_Data->AddResource(XString(name), text, kSection, 0), S_OK) << name;
    }
}

// The whole text must match, so a message that carried an int is not found by its name alone.
int UtilityFixture::Heard(const std::string& text) const
{
    int count = 0;
    for (const std::string& heard : m_UtilityHeard)
        count += heard == text ? 1 : 0;
    return count;
}

void UtilityFixture::Press()
{
    Send("Input.FireUtilPressed");
    Send("Input.FireUtilReleased");
}
