/*
 * Pins down the wire format of the net messages: the order of the class table, the class GUIDs,
 * exact bytes for a few messages, and round trips for each registered class. A message starts with
 * its class's position in that table, so the order is part of the format, and the writing and the
 * reading stream must have registered the same table. The fixture registers the classes on one
 * stream, which Write and Read then share. Random and damaged packets come from fixed seeds, so a
 * failure can be repeated.
 */
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/described/ZefGraphComparison.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/net/messages/NetMessageSamples.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The text takes 36 characters and a terminator, so 40 bytes are enough. The fourth group is the
// first two bytes of Data4 and the last group the other six.
std::string GuidText(const ZefGuid& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

class NetMessageCatalogueTest : public ::testing::Test
{
protected:
    // An assertion rather than an expectation, since without the table neither writing nor reading
    // could work.
    void SetUp() override { ASSERT_EQ(ZNRegisterNetGameClasses(&m_Stream), S_OK); }
    // Returns a copy of the written bytes, which a test can alter or compare apart from the
    // stream.
    Bytes Write(const XContainer* message)
    {
        EXPECT_EQ(m_Stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* data = m_Stream.GetWrittenData(&length);
        return Bytes(data, data + length);
    }
    // The stream reads straight from the caller's bytes, so they must outlive this call. The
    // result is null when the packet was dropped.
    ZefPtr<XContainer> Read(const Bytes& bytes)
    {
        m_Stream.SetReadPosition(bytes.data(), uint32_t(bytes.size()));
        return m_Stream.Read();
    }
    NetStream m_Stream;
};

TEST_F(NetMessageCatalogueTest, TheTableHoldsTheClassesInTheirOrderWithTheirGuids)
{
    // The row number is the index on the wire: GameStateValidationMsg is row 11 and PlayerChat row
    // 17. Inserting or moving a row renumbers the ones after it and breaks the byte tests below.
    // SchemeData and WeaponSettingsData appear twice, at 19 and 20 and again at 31 and 32.
    const struct
    {
        const char* Name;
        const char* Guid;
    } expected[kNetGameClassCount] = {
        {"StringNetMsg", "ef6a5d3b-e9b9-43d1-8f04-329d149c20a2"},
        {"ClientGameLoadCompleteMsg", "db746e1c-441f-490a-aa1b-3c13b7099285"},
        {"ClientMsg", "448863fc-5903-4e8f-a8fa-df8a2d904fc8"},
        {"NetStoredMessageArray", "cfabc8ef-183a-489f-9c74-fbfee7cdd29e"},
        {"NetStoredStringMessageArray", "6e458f32-73c6-4192-8db7-9000d832d19c"},
        {"NetStoredIntMessageArray", "f099c7d1-e01e-4d78-8108-1695eb1d524f"},
        {"NetStoredTwoIntMessageArray", "fe133551-0c45-4d98-a706-21445f9c98ef"},
        {"NetStoredFloatMessageArray", "8a89440e-4fc4-4267-b080-9f9d29b9e0dc"},
        {"NetStoredTwoFloatMessageArray", "a9470632-a3f2-403f-ba43-db4d9da7a444"},
        {"ClientTimeSyncMsg", "59f95695-e3cd-46ab-a294-5f4d25880518"},
        {"GameDataSetupMsg", "96cf8167-7f5b-4245-89af-bd1154e6af1f"},
        {"GameStateValidationMsg", "6e0495b8-81d7-450c-9c44-58b3cd3e0319"},
        {"ClientToClientMsg", "ff031d65-538d-4639-92cc-f5755d7de52a"},
        {"AllianceMsg", "f2ca36de-639b-4a88-8c06-152901039579"},
        {"GlobalChat", "760bef66-0c79-4d88-bfb2-718a5f67b0ed"},
        {"GlobalAnonChat", "952ba62a-1f9a-499c-9f07-5f7968b9c429"},
        {"GlobalActionChat", "bbe08681-91d8-41b4-8d06-0146f7deaef0"},
        {"PlayerChat", "64e261a7-14aa-4401-a60b-544e79e6cb0b"},
        {"AllianceChat", "cf1fea06-86ce-4740-a42c-0bc06b924038"},
        {"SchemeData", nullptr},
        {"WeaponSettingsData", nullptr},
        {"GribDataChecksums", "d5c095a2-cedd-4870-8c42-8f45bdb4ecf2"},
        {"ClientSurrenderMsg", "1722fc96-a866-47b0-82dc-6f5fdf641f20"},
        {"ClientReplayRoundMsg", "bd52939e-2759-4ee1-a616-bfb541070187"},
        {"GameStartMsg", "a18bf7cd-9187-4f52-adad-109e212bc24d"},
        {"BrowserReadyStateMessage", "36fb8f97-5ab7-489c-b93b-5506a3803d0b"},
        {"TeamMessage", "cef45734-7a97-4883-b9f9-597d21ba27a0"},
        {"BrowserWelcomeMessage", "f8995ec1-5b06-45fa-982c-b6bf6fba49e0"},
        {"Player", "05c771ea-ff71-491b-b99a-9e45d71a616b"},
        {"StoredTeamData", nullptr},
        {"WeaponFactoryContainer", nullptr},
        {"SchemeData", nullptr},
        {"WeaponSettingsData", nullptr},
    };
    // Stops the test on a wrong count, because the loop below asks for each position up to it.
    ASSERT_EQ(m_Stream.GetClassCount(), kNetGameClassCount);
    for (uint32_t i = 0; i < kNetGameClassCount; ++i) {
        EXPECT_STREQ(m_Stream.GetClassAt(i)->GetName(), expected[i].Name) << i;
        // A null GUID in the table means that just the name is checked for that row.
        if (expected[i].Guid != nullptr) {
            EXPECT_EQ(GuidText(*m_Stream.GetClassAt(i)->GetGuid()), expected[i].Guid) << expected[i].Name;
        }
    }
    NetStream lobby;
    ASSERT_EQ(ZNRegisterLobbyMessageClasses(&lobby), S_OK);
    ASSERT_EQ(lobby.GetClassCount(), kLobbyMessageClassCount);
    // Player is 3 in the lobby's table but 28 in the game's, so an index has meaning within its
    // own table alone.
    EXPECT_STREQ(lobby.GetClassAt(3)->GetName(), "Player");
}

TEST_F(NetMessageCatalogueTest, TheBaseClassesAndTheUnsentOnesHaveTheirGuids)
{
    EXPECT_EQ(GuidText(BaseNetMsg::kClassGuid), "deac6745-7f6f-4145-a44f-652ce17456ed");
    EXPECT_EQ(GuidText(ClientFeLoadCompleteMsg::kClassGuid), "ebb11b01-c3d5-4a6c-9c64-34e8a872f657");
    EXPECT_EQ(GuidText(BuggerOffMsg::kClassGuid), "c2f34eb6-ee21-4370-9134-d26d3404782a");
    EXPECT_EQ(GuidText(PlayerMessage::kClassGuid), "5199e52a-8b1a-41ca-9946-332c3eb70f3f");
    EXPECT_EQ(BaseNetMsg::StaticClass()->GetKind(), kZefKindContainer);
}

TEST_F(NetMessageCatalogueTest, AnEmptyValidationIs109Bytes)
{
    ZefPtr<GameStateValidationMsg> message = NewRecord<GameStateValidationMsg>();
    // Cleared so that no time taken at creation gets into the bytes, which are expected to be zero
    // after the index.
    message->m_DispatchTime = 0;
    Bytes expected(109, 0x00);
    expected[0] = 11;
    EXPECT_EQ(Write(message.Get()), expected);
    ZefPtr<XContainer> back = Read(expected);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->GetClass(), &GameStateValidationMsg::sClass);
}

TEST_F(NetMessageCatalogueTest, APlayerChatIsFourteenBytes)
{
    ZefPtr<PlayerChat> chat = NewRecord<PlayerChat>();
    // Four different bytes show the order: the time goes out low byte first, as 0D 0C 0B 0A.
    // Before it come the index 0x11 and two bytes of message id; after it the destination "b",
    // then the source "a", then "hi", each ending in a zero: 1 + 2 + 4 + 2 + 2 + 3 = 14.
    chat->m_DispatchTime = 0x0A0B0C0D;
    chat->m_SourceClient = "a";
    chat->m_DestClient = "b";
    chat->m_Content = "hi";
    EXPECT_EQ(Write(chat.Get()),
              (Bytes{0x11, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, 0x62, 0x00, 0x61, 0x00, 0x68, 0x69, 0x00}));
}

TEST_F(NetMessageCatalogueTest, ASchemeIsWrittenAtNineteenAndReadAtThirtyOneToo)
{
    ZefPtr<GameDataSetupMsg> setup = NewRecord<GameDataSetupMsg>();
    ZefPtr<SchemeData> scheme = NewRecord<SchemeData>();
    scheme->m_Name = "S";
    setup->SetSchemeData(scheme.Get());
    Bytes bytes = Write(setup.Get());
    // index, MsgId, DispatchTime, then the scheme's own index.
    ASSERT_GT(bytes.size(), 8u);
    // One byte of index, two of id and four of time put the scheme's index at offset 7. The writer
    // picks the first of the class's two rows, 19, and the reader has to accept the second as
    // well.
    EXPECT_EQ(bytes[7], 19);
    bytes[7] = 31;
    ZefPtr<XContainer> back = Read(bytes);
    ASSERT_NE(back.Get(), nullptr);
    const SchemeData* read = static_cast<GameDataSetupMsg*>(back.Get())->GetSchemeData();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->m_Name.GetText(), "S");
}

TEST_F(NetMessageCatalogueTest, EveryClassComesBackAsItWentWithRandomValues)
{
    std::mt19937 random(58);
    for (uint32_t i = 0; i < m_Stream.GetClassCount(); ++i) {
        XContainerClass* cls = m_Stream.GetClassAt(i);
        for (int round = 0; round < 10; ++round) {
            ZefPtr<XContainer> message(static_cast<XContainer*>(cls->CreateInstance()));
            FillRandom(message.Get(), random);
            const Bytes bytes = Write(message.Get());
            ASSERT_FALSE(bytes.empty()) << cls->GetName();
            // The size does not count the index byte in front, hence the one added.
            EXPECT_EQ(m_Stream.GetContainerSize(message.Get()) + 1, bytes.size()) << cls->GetName();
            ZefPtr<XContainer> back = Read(bytes);
            ASSERT_NE(back.Get(), nullptr) << cls->GetName();
            // Bytes left over would mean that the reader and the writer disagree about the length
            // of a field, even if the values happened to match.
            EXPECT_EQ(m_Stream.GetBytesLeft(), 0u);
            ZefGraphComparison comparison;
            comparison.SetReference(message.Get());
            EXPECT_EQ(comparison.Compare(back.Get()), S_OK) << cls->GetName() << " round " << round;
        }
    }
}

TEST_F(NetMessageCatalogueTest, DamagedMessagesAreDroppedOrReadNeverPastTheirEnd)
{
    std::mt19937 random(4242);
    ErrorReportCapture errors; // the dropped packets' lines
    int dropped = 0;
    for (uint32_t i = 0; i < m_Stream.GetClassCount(); ++i) {
        ZefPtr<XContainer> message(static_cast<XContainer*>(m_Stream.GetClassAt(i)->CreateInstance()));
        FillRandom(message.Get(), random);
        const Bytes good = Write(message.Get());
        for (int round = 0; round < 200; ++round) {
            // Keeps between no bytes and the whole message, then overwrites up to three bytes at
            // random places; an emptied packet has none to overwrite.
            Bytes bad(good.begin(), good.begin() + random() % (good.size() + 1));
            for (int flips = int(random() % 4); flips > 0 && !bad.empty(); --flips)
                bad[random() % bad.size()] = uint8_t(random());
            ZefPtr<XContainer> read = Read(bad);
            dropped += read.Get() == nullptr ? 1 : 0;
        }
    }
    // Makes sure the damage was enough for the drop path to run at least once.
    EXPECT_GT(dropped, 0);
    // Each null result must have left exactly one line in the error report, and a packet that was
    // read must have left none.
    EXPECT_EQ(errors.Occurrences("NetStream::Read - packet dropped"), dropped);
}

TEST_F(NetMessageCatalogueTest, MessagesOutsideTheTableReachTheWireWithoutData)
{
    ErrorReportCapture errors;
    ZefPtr<PlayerMessage> message = NewRecord<PlayerMessage>();
    EXPECT_EQ(m_Stream.WriteToBuffer(message.Get()), S_FALSE);
    // Starts at 1 so that the zero expected below has to come from the call.
    uint32_t length = 1;
    m_Stream.GetWrittenData(&length);
    EXPECT_EQ(length, 0u);
}

TEST_F(NetMessageCatalogueTest, ANewClientMsgIsStampedWithTheTaskManagersTime)
{
    // The kernel has to exist, with its time set, before the messages are created, because they
    // take their time at creation.
    KernelFixtureBase kernel;
    EXPECT_EQ(kernel.m_Manager->ResetTime(4560), S_OK);
    EXPECT_EQ(NewRecord<ClientMsg>()->m_DispatchTime, 4560u);
    EXPECT_EQ(NewRecord<GlobalChat>()->m_DispatchTime, 4560u);
}

TEST_F(NetMessageCatalogueTest, ReceivingDoesNothingUntilAMessageSaysWhat)
{
    // The base behaviour accepts the message and succeeds even with a null argument, so a class
    // without its own handling is harmless to execute.
    EXPECT_EQ(NewRecord<StringNetMsg>()->Execute(nullptr), S_OK);
    EXPECT_EQ(NewRecord<AllianceChat>()->Execute(nullptr), S_OK);
}

} // namespace
