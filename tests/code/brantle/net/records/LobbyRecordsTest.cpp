/*
 * Tests the lobby's record classes: property lists and the keys read through them, lists of games,
 * players and rooms, and the field tables that describe the classes. Most tests build fresh
 * records with NewRecord, change them through their own methods and check both the result code and
 * what happened to the output argument. The codes differ in meaning: S_FALSE stands for a search
 * that found nothing, while E_FAIL and E_POINTER answer a bad argument. Only the kick test needs a
 * running kernel, since it follows messages from a player list to a listening service.
 */
#include "code/brantle/net/records/GSProfile.h"
#include "code/brantle/net/records/GSPropertyList.h"
#include "code/brantle/net/records/GSRoom.h"
#include "code/brantle/net/records/GSTeam.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "tests/code/brantle/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts from a marker text, so a lookup that reports success without writing shows up as
// "untouched". It uses EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Value(const GSPropertyList* list, const char* key)
{
    XString value = "untouched";
    EXPECT_EQ(list->FindValue(key, &value), S_OK);
    return value.GetText();
}

// The values go from 1, 2 to 3, 2 when the key is set, then to 2 and to none as pairs are removed.
// Setting and removing both act on the first match, so a duplicate stays hidden until the pair
// before it is gone.
TEST(LobbyRecordsTest, AKeyAddedTwiceLeavesTwoPairsAndTheLookupsSeeTheFirst)
{
    ZefPtr<GSPropertyList> list = NewRecord<GSPropertyList>();
    ASSERT_NE(list->AddPair("seed", "1"), nullptr);
    ASSERT_NE(list->AddPair("seed", "2"), nullptr);
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(Value(list.Get(), "seed"), "1");
    EXPECT_EQ(list->SetValue("seed", "3"), S_OK);
    EXPECT_EQ(Value(list.Get(), "seed"), "3");
    EXPECT_EQ(list->RemovePair("seed"), S_OK);
    EXPECT_EQ(Value(list.Get(), "seed"), "2") << "only the first pair goes";
    EXPECT_EQ(list->RemovePair("seed"), S_OK);
    EXPECT_EQ(list->RemovePair("seed"), S_FALSE);
}

TEST(LobbyRecordsTest, KeysCompareExactlyAndMissingKeysAnswerTheirOwnWay)
{
    ZefPtr<GSPropertyList> list = NewRecord<GSPropertyList>();
    EXPECT_EQ(list->SetValue("Host", "a"), S_OK) << "a missing key is appended";
    EXPECT_EQ(list->IsKeyMissing("Host"), 0);
    EXPECT_EQ(list->IsKeyMissing("host"), 1);
    XString value = "untouched";
    EXPECT_EQ(list->FindValue("host", &value), S_FALSE);
    // A failed lookup must leave the caller's text alone, so a default put there beforehand
    // survives.
    EXPECT_STREQ(value.GetText(), "untouched");
    XString key;
    EXPECT_EQ(list->GetPairAt(0, &key, &value), S_OK);
    EXPECT_STREQ(key.GetText(), "Host");
    EXPECT_EQ(list->GetPairAt(1, &key, &value), E_FAIL) << "an index equal to the count";
    EXPECT_EQ(GetListItem(list.Get(), 1), nullptr);
    EXPECT_NE(GetListItem(list.Get(), 0), nullptr);
    // The largest unsigned index is what -1 turns into; it must fail the range check and not wrap
    // round to a valid item.
    EXPECT_EQ(GetListItem(list.Get(), 0xFFFFFFFFu), nullptr);
}

// Numbers and flags are stored as text and converted when read. The two readers treat a missing
// key differently: GetIntKey sets the number to 0, GetBoolKey leaves the flag as it was.
TEST(LobbyRecordsTest, KeyContainersReadNumbersAndFlags)
{
    ZefPtr<GSNetworkGame> game = NewRecord<GSNetworkGame>();
    ASSERT_NE(game->GetProperties(), nullptr) << "a new game owns an empty list";
    EXPECT_EQ(game->GetProperties()->GetCount(), 0u);
    EXPECT_EQ(game->AddIntKey("numplayers", -3), S_OK);
    EXPECT_EQ(game->SetIntKey("maxplayers", 4), S_OK);
    // 99999999999 is above the 32-bit limit of 2147483647, so reading it back shows the clamping.
    EXPECT_EQ(game->AddKey("big", "99999999999"), S_OK);
    EXPECT_EQ(game->AddKey("val", "0"), S_OK);
    EXPECT_EQ(game->AddKey(nullptr, "x"), E_FAIL);
    int32_t number = 7;
    EXPECT_EQ(game->GetIntKey("numplayers", &number), S_OK);
    EXPECT_EQ(number, -3);
    EXPECT_EQ(game->GetIntKey("big", &number), S_OK);
    EXPECT_EQ(number, INT32_MAX) << "a peer's number out of range is clamped";
    EXPECT_EQ(game->GetIntKey("missing", &number), S_FALSE);
    // The number still held INT32_MAX from the read before, so the 0 was written by the failed
    // call.
    EXPECT_EQ(number, 0);
    bool flag = false;
    EXPECT_EQ(game->GetBoolKey("val", &flag), S_OK);
    EXPECT_FALSE(flag);
    // The text is "4", so a number other than 1 also reads as true.
    EXPECT_EQ(game->GetBoolKey("maxplayers", &flag), S_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(game->GetBoolKey("missing", &flag), S_FALSE);
    // The flag keeps the true it got from "maxplayers".
    EXPECT_TRUE(flag);
}

TEST(LobbyRecordsTest, GameListsFindGamesByObjectAndByKey)
{
    ZefPtr<GSNetworkGameList> games = NewRecord<GSNetworkGameList>();
    ZefPtr<GSNetworkGame> first = NewRecord<GSNetworkGame>();
    ZefPtr<GSNetworkGame> second = NewRecord<GSNetworkGame>();
    EXPECT_EQ(first->AddKey("gametitle", "alpha"), S_OK);
    EXPECT_EQ(second->AddKey("gametitle", "beta"), S_OK);
    EXPECT_EQ(games->m_Games.Append(first.Get()), S_OK);
    EXPECT_EQ(games->m_Games.Append(second.Get()), S_OK);
    uint32_t index = 99;
    EXPECT_EQ(games->IndexOf(second.Get(), &index), S_OK);
    EXPECT_EQ(index, 1u);
    ZefPtr<GSNetworkGame> stranger = NewRecord<GSNetworkGame>();
    // Reset to a value no search here returns, so the check below shows that a failed search does
    // not write the index.
    index = 99;
    EXPECT_EQ(games->IndexOf(stranger.Get(), &index), S_FALSE);
    EXPECT_EQ(index, 99u);
    EXPECT_EQ(games->FindByKey("gametitle", "beta"), second.Get());
    EXPECT_EQ(games->FindByKey("gametitle", "Beta"), nullptr);
    games->Clear();
    EXPECT_EQ(games->GetCount(), 0u);
}

// The address comes from the first character of the nick, so a test can work it out: "b" is 98 and
// gives 10.0.0.98. Nicks with the same first letter share an address.
ZefPtr<Player> NewPlayer(const char* nick, bool host = false)
{
    ZefPtr<Player> player = NewRecord<Player>();
    player->m_Nick = nick;
    player->m_IpAddress = (std::string("10.0.0.") + std::to_string(nick[0] % 200)).c_str();
    player->m_Host = host;
    return player;
}

TEST(LobbyRecordsTest, PlayersAreInsertedByNickAndFoundByNickAndHost)
{
    ZefPtr<PlayerList> players = NewRecord<PlayerList>();
    EXPECT_EQ(players->GetCount(), 0u);
    // Only "ant" is made host. The pointer NewPlayer returns ends with the statement, so the reads
    // below rely on the list holding its own reference.
    for (const char* nick : {"mole", "Zed", "ant", "mole"})
        ASSERT_EQ(players->InsertByNick(NewPlayer(nick, std::string(nick) == "ant").Get()), S_OK);
    std::vector<std::string> order;
    for (uint32_t i = 0; i < players->GetCount(); ++i)
        order.push_back(players->m_Players[i]->m_Nick.GetText());
    // Capitals sort before small letters because 'Z' is 90 and 'a' is 97. The nicks went in as
    // mole, Zed, ant, mole, so the order comes from the insertion, and equal nicks are both kept.
    EXPECT_EQ(order, (std::vector<std::string>{"Zed", "ant", "mole", "mole"})) << "byte-wise order";
    uint32_t index = 0;
    EXPECT_EQ(players->IndexOfNick("mole", &index), S_OK);
    // With two players called "mole" at 2 and 3, the search gives the first.
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(players->IndexOfNick("Mole", &index), S_FALSE);
    EXPECT_EQ(players->FindByNick("ant"), players->FindHost());
    EXPECT_EQ(players->InsertByNick(nullptr), E_POINTER);
    EXPECT_EQ(players->Clear(), S_OK);
    EXPECT_EQ(players->GetCount(), 0u);
    EXPECT_EQ(players->FindHost(), nullptr);
}

// Notes each kick it hears as nick@address, in order of arrival. HandleMessage casts a registered
// message without looking at its id, so the listener may only be registered for
// GS.KickListedPlayer.
class KickListener : public Service
{
    ZEF_DECLARE_CLASS(KickListener, Service, "{4d6b3f0e-2a7c-4e21-9b58-0f3a8c1d2e01}")
public:
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (message->GetId() & kMsgRegisteredBit) {
            const auto* kick = static_cast<const KickListedPlayerMessage*>(message);
            // The texts are copied, so the notes do not depend on how long the message lives.
            m_Heard.push_back(std::string(kick->m_Nick) + "@" + kick->m_IpAddress);
        }
        // Messages of all kinds go on to the base class, including the kicks already noted.
        return Service::HandleMessage(message);
    }
    std::vector<std::string> m_Heard;
    // Filled by RegisterInterest; the test empties it before the tasks are removed.
    MessageInterestHolder m_Interest;
};
ZEF_IMPLEMENT_CLASS(KickListener, Service)

TEST(LobbyRecordsTest, KickAllNamesEveryPlayerInListOrder)
{
    // The steps build on each other: the registry joins the manager, the name is registered, and
    // only then can FindMessage give the id that the listener's interest is registered with.
    KernelFixtureBase kernel;
    ZefPtr<MessageRegistrationService> registry(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    kernel.m_Manager->AddTask(registry.Get());
    // The null pointer marks the end of the names, as no count is passed.
    const char* const names[] = {"GS.KickListedPlayer", nullptr};
    EXPECT_EQ(registry->RegisterMessages(names), S_OK);
    ZefPtr<KickListener> listener(static_cast<KickListener*>(KickListener::sClass.CreateInstance()));
    kernel.m_Manager->AddTask(listener.Get());
    int16_t id = -1;
    ASSERT_EQ(registry->FindMessage("GS.KickListedPlayer", &id), S_OK);
    const uint16_t interest = uint16_t(id);
    ASSERT_EQ(registry->RegisterInterest(listener.Get(), &interest, &listener->m_Interest), S_OK);

    ZefPtr<PlayerList> players = NewRecord<PlayerList>();
    // Append keeps b before a, where InsertByNick would sort them, so the result below shows that
    // KickAll follows the list and not the alphabet.
    EXPECT_EQ(players->m_Players.Append(NewPlayer("b").Get()), S_OK);
    EXPECT_EQ(players->m_Players.Append(NewPlayer("a").Get()), S_OK);
    EXPECT_EQ(players->KickAll(), S_OK);
    // Nothing runs the kernel between KickAll and this check, so the messages must arrive during
    // the call itself.
    EXPECT_EQ(listener->m_Heard, (std::vector<std::string>{"b@10.0.0.98", "a@10.0.0.97"}));
    // The interest is given up while the registry and the listener are still with the manager;
    // RemoveAllTasks comes after that.
    listener->m_Interest = MessageInterestHolder();
    kernel.m_Manager->RemoveAllTasks();
}

TEST(LobbyRecordsTest, RoomsAreFoundByTheirExactName)
{
    ZefPtr<GSRoomList> rooms = NewRecord<GSRoomList>();
    ZefPtr<GSRoom> unnamed = NewRecord<GSRoom>();
    ZefPtr<GSRoom> lobby = NewRecord<GSRoom>();
    lobby->m_Name = "Lobby";
    EXPECT_EQ(rooms->m_Rooms.Append(lobby.Get()), S_OK);
    EXPECT_EQ(rooms->m_Rooms.Append(unnamed.Get()), S_OK);
    EXPECT_EQ(rooms->FindByName("Lobby"), lobby.Get());
    EXPECT_EQ(rooms->FindByName("lobby"), nullptr);
    EXPECT_EQ(rooms->FindByName(""), unnamed.Get());
}

TEST(LobbyRecordsTest, TheInternetPlayersTwoProfileNumbersAreDistinctFields)
{
    ZefPtr<GSPlayer> player = NewRecord<GSPlayer>();
    // GSPlayer declares a second m_ProfileId that hides the one from Player, so the base member
    // must be named with its class. One is signed and the other unsigned, hence the different
    // casts below.
    player->Player::m_ProfileId = -5;
    player->m_ProfileId = 7u;
    const XContainerClass* cls = player->GetContainerClass();
    ASSERT_EQ(cls->GetAllFieldCount(), 21u);
    // Base fields come first: Player's 20 take the indexes 0 to 19, and the one GSPlayer adds is
    // number 20. The name alone cannot tell the two apart, the index can.
    EXPECT_STREQ(cls->GetField(11)->GetName(), "ProfileId");
    EXPECT_STREQ(cls->GetField(20)->GetName(), "ProfileId");
    EXPECT_EQ(*static_cast<const int32_t*>(cls->GetField(11)->GetConstPointer(player.Get())), -5);
    EXPECT_EQ(*static_cast<const uint32_t*>(cls->GetField(20)->GetConstPointer(player.Get())), 7u);
    player->SetFromPeerFlags(0x12);
    EXPECT_TRUE(player->m_Host);
    EXPECT_TRUE(player->m_Ready);
    // 0x12 is 0x10 + 0x02. Without 0x02 the ready mark goes off again, so the call also clears
    // what an earlier one set.
    player->SetFromPeerFlags(0x10);
    EXPECT_FALSE(player->m_Ready);
}

TEST(LobbyRecordsTest, TheSixteenClassesHaveTheirFieldCountsAndDefaults)
{
    const struct
    {
        XContainerClass* Class;
        // Counts inherited fields too, so GSPlayer has 21: Player's 20 and its own.
        uint32_t Fields;
    } classes[] = {
        {GSSharedPropertiesIndex::StaticClass(), 1},
        {GSPropertyPair::StaticClass(), 2},
        {GSPropertyList::StaticClass(), 1},
        {GSPropertyContainer::StaticClass(), 1},
        {NetworkGame::StaticClass(), 3},
        {GSNetworkGame::StaticClass(), 3},
        {GSNetworkGameList::StaticClass(), 1},
        {Player::StaticClass(), 20},
        {GSPlayer::StaticClass(), 21},
        {PlayerList::StaticClass(), 1},
        {GSRoom::StaticClass(), 8},
        {GSRoomList::StaticClass(), 1},
        {GSProfile::StaticClass(), 2},
        {GSProfileList::StaticClass(), 1},
        {GSTeam::StaticClass(), 2},
        {GSTeamList::StaticClass(), 1},
    };
    // A class that cannot be created stops the test, while a wrong count is reported with the
    // class name and the loop goes on.
    for (const auto& c : classes) {
        ZefPtr<ZefObjectBase> object(c.Class->CreateInstance());
        ASSERT_NE(object.Get(), nullptr) << c.Class->GetName();
        EXPECT_EQ(c.Class->GetAllFieldCount(), c.Fields) << c.Class->GetName();
    }
    // Both values are read from untouched new records, so they are the defaults the classes give.
    ZefPtr<NetworkGame> game = NewRecord<NetworkGame>();
    EXPECT_EQ(game->m_State, kNGS_Setup);
    EXPECT_EQ(NewRecord<GSRoom>()->m_Type, kR_Group);
}

} // namespace
