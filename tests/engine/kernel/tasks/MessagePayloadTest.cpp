// The checked reading of a message's payload: the expected kind is read, any other is refused
// with one log line per message name and kind.
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

class MessagePayloadTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    MessagePayloadTest()
    {
        m_Service = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Manager->AddTask(m_Service.Get());
        EXPECT_EQ(m_Service->RegisterMessage("Test.PlaceMine"), S_OK);
        EXPECT_EQ(m_Service->FindMessage("Test.PlaceMine", &m_Id), S_OK);
        ZefResetWrongMessageKindReports();
    }
    ~MessagePayloadTest() override
    {
        m_Manager->RemoveAllTasks();
        m_Service.Reset();
    }

    uint16_t Id() const { return uint16_t(m_Id); }

    ZefPtr<MessageRegistrationService> m_Service;
    int16_t m_Id = -1;
};

class DerivedText : public PointerMessage
{
public:
    DerivedText(uint16_t id, uintptr_t value) : PointerMessage(id, value) {}
};

TEST_F(MessagePayloadTest, ExpectedKindsAreRead)
{
    ErrorReportCapture errors;
    IntMessage number(Id(), 42);
    FloatMessage real(Id(), 2.5f);
    PointerMessage text(Id(), reinterpret_cast<uintptr_t>("mine"));
    ReplyMessage reply(7);
    EXPECT_EQ(ZefMessageInt(&number, -1), 42);
    EXPECT_EQ(ZefMessageInt(&reply, -1), 7); // a kind derived from the expected one
    EXPECT_FLOAT_EQ(ZefMessageFloat(&real, -1.0f), 2.5f);
    EXPECT_STREQ(ZefMessageText(&text), "mine");
    ReplyMessage* answer = ZefMessageAs<ReplyMessage>(static_cast<TaskMessage*>(&reply));
    ASSERT_NE(answer, nullptr);
    answer->m_Reply = 1;
    EXPECT_EQ(reply.m_Reply, 1);
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(ZefWrongMessageKindReports(), 0u);
}

TEST_F(MessagePayloadTest, OtherKindsAreRefusedAndLoggedOnce)
{
    ErrorReportCapture errors;
    TaskMessage bare(Id());
    IntMessage number(Id(), 0x1000);
    FloatMessage real(Id(), 1.0f);
    VectorMessage vector(Id(), 1.0f, 2.0f, 3.0f);
    DerivedText derived(Id(), 0x1000);
    struct Case
    {
        const char* What;
        bool Refused;
    };
    const Case cases[] = {
        {"bare as text", ZefMessageText(&bare) == nullptr},
        {"number as text", ZefMessageText(&number) == nullptr},
        {"derived record as text", ZefMessageText(&derived) == nullptr},
        {"bare as number", ZefMessageInt(&bare, -5) == -5},
        {"text-sized float as number", ZefMessageInt(&real, -5) == -5},
        {"number as float", ZefMessageFloat(&number, 9.0f) == 9.0f},
        {"number as vector", ZefMessageAs<VectorMessage>(&number) == nullptr},
        {"vector as three ints", ZefMessageAs<ThreeIntMessage>(&vector) == nullptr},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.Refused) << c.What;
    EXPECT_NE(errors.Text().find("Message 'Test.PlaceMine' refused: a TaskMessage where a PointerMessage was expected"),
              std::string::npos)
        << errors.Text();
    const uint32_t logged = ZefWrongMessageKindReports();
    EXPECT_EQ(logged, uint32_t(errors.Count()));

    // The same refusals again: nothing more in the log.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ZefMessageText(&number), nullptr);
        EXPECT_EQ(ZefMessageAs<VectorMessage>(&number), nullptr);
    }
    EXPECT_EQ(ZefWrongMessageKindReports(), logged);
    EXPECT_EQ(uint32_t(errors.Count()), logged);
}

TEST_F(MessagePayloadTest, NullAndUnregisteredIds)
{
    ErrorReportCapture errors;
    EXPECT_EQ(ZefMessageText(nullptr), nullptr);
    EXPECT_EQ(ZefMessageAs<IntMessage>(static_cast<const TaskMessage*>(nullptr)), nullptr);
    EXPECT_FALSE(ZefMessageIs<IntMessage>(nullptr));
    EXPECT_EQ(errors.Count(), 0);
    TaskMessage unknown(0xFFFF); // a registered-name bit with no name behind it
    EXPECT_EQ(ZefMessageInt(&unknown, 3), 3);
    EXPECT_NE(errors.Text().find("Message 'message 65535' refused"), std::string::npos) << errors.Text();
    EXPECT_TRUE(ZefMessageIs<TaskMessage>(&unknown));
}

// A handler that gives "" a meaning (every group, the level already chosen) tells a text record
// without an address from a refusal: only a refusal is null.
TEST_F(MessagePayloadTest, ATextRecordWithoutAnAddressIsEmptyOnlyARefusalIsNull)
{
    ErrorReportCapture errors;
    PointerMessage none(Id(), 0);
    PointerMessage text(Id(), reinterpret_cast<uintptr_t>("mine"));
    IntMessage number(Id(), 0);
    DerivedText derived(Id(), reinterpret_cast<uintptr_t>("mine"));
    EXPECT_EQ(ZefMessageText(&none), nullptr);
    EXPECT_STREQ(ZefMessageTextEmptyIfNull(&none), "");
    EXPECT_STREQ(ZefMessageTextEmptyIfNull(&text), "mine");
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(ZefMessageTextEmptyIfNull(&number), nullptr);
    EXPECT_EQ(ZefMessageTextEmptyIfNull(&derived), nullptr);
    EXPECT_EQ(ZefMessageTextEmptyIfNull(nullptr), nullptr);
    EXPECT_EQ(errors.Count(), 1) << errors.Text(); // once for the name and the kind expected
}

// The relay keeps a delayed record as a byte copy; the record taken back from it is of the kind
// it was sent as, and is read through the accessor like any other.
TEST_F(MessagePayloadTest, ARecordTakenBackFromItsByteCopyKeepsItsKind)
{
    alignas(alignof(std::max_align_t)) uint8_t copy[sizeof(IntMessage)];
    IntMessage number(Id(), 42);
    std::memcpy(copy, static_cast<void*>(&number), sizeof number);
    const TaskMessage* record = ZefMessageInByteCopy(copy);
    EXPECT_EQ(record->GetId(), Id());
    EXPECT_EQ(ZefMessageInt(record, -1), 42);
    ErrorReportCapture errors;
    EXPECT_EQ(ZefMessageText(record), nullptr);
    EXPECT_EQ(errors.Count(), 1);
}

} // namespace
