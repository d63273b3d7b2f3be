// The game browser's keys: the standard keys in order, shared data values followed into their
// keys unless muted, key and data-name lookups through the mapping and the prefixes, the reset of
// the game keys from their defaults, and peers' texts stored into data values without overflow.
#include "code/brantle/net/lobby/GameBrowserKeys.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes what a browser would publish.
class PublishingKeys final : public GameBrowserKeys
{
public:
    // Passes the write on first and then notes it as "key=value", with " refused" added when the
    // base class did not answer S_OK. The kind of key is not recorded. The value must not be null,
    // as it is appended to a string.
    ZefResult SetStringKey(int32_t kind, const char* key, const char* value) override
    {
        const ZefResult result = GameBrowserKeys::SetStringKey(kind, key, value);
        m_Published.push_back(std::string(key) + "=" + value + (result == S_OK ? "" : " refused"));
        return result;
    }
    std::vector<std::string> m_Published;
};

// Lists a container's pairs in their stored order, so comparisons check the order as well. A
// container without a property list yields an empty result.
std::vector<std::string> KeyPairs(const GSPropertyContainer* container)
{
    std::vector<std::string> pairs;
    const GSPropertyList* list = container->m_Properties.Get();
    for (uint32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        XString key;
        XString value;
        EXPECT_EQ(list->GetPairAt(i, &key, &value), S_OK);
        pairs.push_back(std::string(key.GetText()) + "=" + value.GetText());
    }
    return pairs;
}

class GameBrowserKeysTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the values below are added through its
        // m_Manager.
        GameDataFixture::SetUp();
        ASSERT_EQ(m_Manager->AddResource(XString("Game.hostname"), "alice", kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZNNET.Value.MaxPlayers"), uint32_t(3), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Game.NumPlayers"), uint32_t(2), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZND.Level.Current"), "Hill", kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZND.Level.Seed"), int32_t(-7), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZNNET.Value.Password"), "", kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Game.Wind"), int32_t(5), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Game.Water"), "low", kMatchSection, 0), S_OK);
        // The "GS.Default." values are what a reset copies into the "Game." values of the same
        // name. They differ from those set above, so a copy can be told from an untouched value.
        ASSERT_EQ(m_Manager->AddResource(XString("GS.Default.Wind"), int32_t(9), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("GS.Default.Water"), "high", kMatchSection, 0), S_OK);
        // Shares its name with "Game.Wind" apart from the prefix, which makes the order in which
        // prefixes are tried visible. It is also the one float among these values.
        ASSERT_EQ(m_Manager->AddResource(XString("GS.Wind"), float(1.5f), kMatchSection, 0), S_OK);
    }
};

TEST_F(GameBrowserKeysTest, TheStandardKeysComeInOrderWithRegistrationValues)
{
    PublishingKeys keys;
    // The version is kept as signed text: 0xFFFFFFFE appears as -2.
    keys.RegisterInitialKeys(0xFFFFFFFEu, false);
    EXPECT_EQ(KeyPairs(keys.GetContainer(GameBrowserKeys::kLocalPlayerKeys)),
              (std::vector<std::string>{"firewall=0", "profileid=0", "ipaddress=", "publicip=", "privateip=",
                                        "authresponse=", "gamever=-2", "val=0"}));
    // Numbers at registration are the defaults, whatever the data values hold.
    EXPECT_EQ(KeyPairs(keys.GetContainer(GameBrowserKeys::kGameKeys)),
              (std::vector<std::string>{"hostname=alice", "hostport=5911", "gamemode=openstaging",
                                        "timestamp=", "firewall=0", "publicip=", "privateip=", "gamever=-2",
                                        "maxplayers=4", "numplayers=0", "scheme=", "landscape=Hill", "seed=0",
                                        "subgametype=", "gametype=", "mapname=", "val=0", "password="}));
    EXPECT_EQ(KeyPairs(keys.GetContainer(GameBrowserKeys::kTeamKeys)), std::vector<std::string>{});
    // Equal to the 8 local player keys plus the 18 game keys listed above.
    EXPECT_EQ(keys.GetHookCount(), 26u);
    // Registration fills the containers without going through SetStringKey, so nothing is
    // published yet.
    EXPECT_TRUE(keys.m_Published.empty());

    // Later changes reach the keys, unless muted; a value without a key of its own keeps its name.
    ASSERT_EQ(ZNSetDataInt("Game.NumPlayers", 3), S_OK);
    ASSERT_EQ(ZNSetDataInt("ZND.Level.Seed", -4), S_OK);
    // A change made while muted is lost, not postponed: after unmuting, nothing is published for
    // it and the key still reads "Hill".
    keys.SetHooksMuted(true);
    ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Valley"), S_OK);
    keys.SetHooksMuted(false);
    EXPECT_EQ(keys.m_Published, (std::vector<std::string>{"numplayers=3", "seed=-4"}));
    XString text;
    EXPECT_EQ(keys.GetStringKey(GameBrowserKeys::kGameKeys, "landscape", &text), S_OK);
    EXPECT_STREQ(text.GetText(), "Hill");
    int32_t number = 0;
    EXPECT_EQ(keys.GetIntKey(GameBrowserKeys::kGameKeys, "seed", &number), S_OK);
    EXPECT_EQ(number, -4);
}

TEST_F(GameBrowserKeysTest, KeysAreReadAndWrittenOnlyWhereTheyExist)
{
    GameBrowserKeys keys;
    // The second argument ends up in "val", which is 1 here and 0 where false is passed.
    keys.RegisterInitialKeys(7, true);
    XString text("kept");
    // A missing key answers S_FALSE and leaves the output as it was, while a kind outside the
    // known ones, such as 3 or -1, answers E_FAIL.
    EXPECT_EQ(keys.GetStringKey(GameBrowserKeys::kGameKeys, "nosuchkey", &text), S_FALSE);
    EXPECT_STREQ(text.GetText(), "kept");
    EXPECT_EQ(keys.GetStringKey(3, "hostname", &text), E_FAIL);
    // Writing never creates a key, so here a missing one is a failure and not S_FALSE.
    EXPECT_EQ(keys.SetStringKey(GameBrowserKeys::kGameKeys, "nosuchkey", "x"), E_FAIL);
    EXPECT_EQ(keys.SetStringKey(-1, "hostname", "x"), E_FAIL);
    EXPECT_EQ(keys.SetIntKey(GameBrowserKeys::kGameKeys, "maxplayers", -3), S_OK);
    int32_t number = 0;
    EXPECT_EQ(keys.GetIntKey(GameBrowserKeys::kGameKeys, "maxplayers", &number), S_OK);
    EXPECT_EQ(number, -3);
    EXPECT_EQ(keys.GetIntKey(GameBrowserKeys::kGameKeys, "val", &number), S_OK);
    EXPECT_EQ(number, 1);
    bool flag = false;
    // The team container has no keys. The flag starts as false, so the check below shows that it
    // is written even though the answer is S_FALSE.
    EXPECT_EQ(keys.GetContainer(GameBrowserKeys::kTeamKeys)->GetBoolKey("password", &flag), S_FALSE);
    EXPECT_TRUE(flag) << "a missing password key reads as true";
}

TEST_F(GameBrowserKeysTest, KeysAndDataNamesFindEachOther)
{
    GameBrowserKeys keys;
    keys.RegisterInitialKeys(7, false);
    struct Case
    {
        const char* Key;
        ZefResult Answer;
        const char* DataName;
    };
    // A key that is known but has no data value behind it succeeds with an empty name. Only an
    // unknown key answers S_FALSE, and then the name is not touched.
    const Case cases[] = {
        {"landscape", S_OK, "ZND.Level.Current"},
        {"Game.Wind", S_OK, "Game.Wind"}, // a key that names a data value is its own data name
        {"gametype", S_OK, ""},
        {"nothing", S_FALSE, "untouched"},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(keys.KeyToDataName(c.Key, &name), c.Answer) << c.Key;
        EXPECT_EQ(name, c.DataName) << c.Key;
    }
    std::string key = "untouched";
    EXPECT_EQ(keys.DataNameToKey("ZND.Level.Seed", &key), S_OK);
    EXPECT_EQ(key, "seed");
    key = "untouched";
    // The reverse lookup goes through the mapping only: a data name that is not mapped to a key is
    // not found, although the forward lookup accepts it as its own name.
    EXPECT_EQ(keys.DataNameToKey("Game.Wind", &key), S_FALSE);
    EXPECT_EQ(key, "untouched");

    struct PrefixCase
    {
        const char* Text;
        // Kind of the data value that the unstripped text names, or undefined if there is none.
        // The prefix is removed either way, as "GS.Nothing" shows.
        DataResourceKind StripKind;
        const char* Stripped;
        // Kind of the value found by putting a prefix in front of the text. A text that already
        // carries its prefix is not found and stays as it is.
        DataResourceKind FindKind;
        const char* Found;
    };
    const PrefixCase prefixes[] = {
        {"Game.Wind", kDRK_Int32, "Wind", kDRK_Undefined, "Game.Wind"},
        {"Wind", kDRK_Undefined, "Wind", kDRK_Int32, "Game.Wind"}, // "Game." before "GS."
        {"hostname", kDRK_Undefined, "hostname", kDRK_String, "Game.hostname"},
        {"GS.Nothing", kDRK_Undefined, "Nothing", kDRK_Undefined, "GS.Nothing"},
        {"Landscape", kDRK_Undefined, "Landscape", kDRK_Undefined, "Landscape"},
    };
    for (const PrefixCase& c : prefixes) {
        std::string text = c.Text;
        EXPECT_EQ(GameBrowserKeys::StripKeyPrefix(&text), c.StripKind) << c.Text;
        EXPECT_EQ(text, c.Stripped) << c.Text;
        // Both functions change the text in place, so the second one needs a fresh copy.
        text = c.Text;
        EXPECT_EQ(GameBrowserKeys::FindDataNameForKey(&text), c.FindKind) << c.Text;
        EXPECT_EQ(text, c.Found) << c.Text;
    }
}

TEST_F(GameBrowserKeysTest, TheResetTakesDefaultsUpToTheTitle)
{
    GameBrowserKeys keys;
    GSPropertyContainer* game = keys.GetContainer(GameBrowserKeys::kGameKeys);
    // "hostname" first: nothing changes.
    ASSERT_EQ(game->AddKey("hostname", "alice"), S_OK);
    ASSERT_EQ(game->AddKey("Wind", "1"), S_OK);
    // The reset walks the keys in order and stops at "hostname". As that comes first here, "Wind"
    // is never reached and keeps its 5.
    EXPECT_EQ(keys.ResetGameProperties(), S_OK);
    EXPECT_EQ(ZNDataIntOr("Game.Wind", 0), 5);

    GameBrowserKeys ordered;
    game = ordered.GetContainer(GameBrowserKeys::kGameKeys);
    // Expected course: "Wind" takes 9, "nodefault" is passed over because it has no default,
    // "Water" takes "high", and "hostname" ends the walk before "Later".
    for (const char* key : {"Wind", "nodefault", "Water", "hostname", "Later"})
        ASSERT_EQ(game->AddKey(key, "x"), S_OK);
    EXPECT_EQ(ordered.ResetGameProperties(), S_OK);
    EXPECT_EQ(ZNDataIntOr("Game.Wind", 0), 9);
    const char* water = nullptr;
    ASSERT_EQ(ZNGetDataString("Game.Water", &water), S_OK);
    EXPECT_STREQ(water, "high");

    // A default whose game value is missing fails the reset.
    ASSERT_EQ(m_Manager->AddResource(XString("GS.Default.Gone"), int32_t(1), kMatchSection, 0), S_OK);
    GameBrowserKeys failing;
    ASSERT_EQ(failing.GetContainer(GameBrowserKeys::kGameKeys)->AddKey("Gone", "x"), S_OK);
    // "GS.Default.Gone" exists but "Game.Gone" does not, so there is nowhere to put the default.
    // Having no default at all, as above, is no failure.
    EXPECT_EQ(failing.ResetGameProperties(), E_FAIL);
}

// The kind of the existing data value decides how the text is read. A name without a value answers
// S_FALSE and creates nothing.
TEST_F(GameBrowserKeysTest, APeersTextGoesIntoADataValueByItsKind)
{
    struct Case
    {
        const char* Name;
        const char* Text;
        ZefResult Answer;
    };
    const Case cases[] = {
        {"Game.Wind", "99999999999999999999", S_OK}, // clamped, never undefined
        {"Game.NumPlayers", " -12abc", S_OK},
        {"Game.Water", "%s%n", S_OK},
        {"GS.Wind", "2.5", S_OK}, // a float is left alone
        {"Game.Missing", "1", S_FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameBrowserKeys::SetDataValueFromText(c.Name, c.Text), c.Answer) << c.Name;
    // The number is far beyond 32 bits and ends up at the upper limit instead of wrapping.
    EXPECT_EQ(ZNDataIntOr("Game.Wind", 0), INT32_MAX);
    // Leading blanks are skipped and reading stops at the "a". The value is unsigned, so -12 is
    // stored as 4294967284, and the cast turns it back.
    EXPECT_EQ(int32_t(ZNDataUintOr("Game.NumPlayers", 0)), -12);
    const char* water = nullptr;
    ASSERT_EQ(ZNGetDataString("Game.Water", &water), S_OK);
    // The text is stored character for character and is not treated as a format string.
    EXPECT_STREQ(water, "%s%n");
    // The call answered S_OK, yet the float still has the value from SetUp.
    EXPECT_EQ(ZNDataFloatOr("GS.Wind", 0.0f), 1.5f);
}

// A key from the host is applied only if it is one of the registered game keys and also has a data
// value behind it. The prefix search alone would reach others, such as "GS.Login.Password" for
// "Login.Password".
TEST_F(GameBrowserKeysTest, AHostsKeysReachOnlyTheValuesBehindTheGamesOwnKeys)
{
    ASSERT_EQ(m_Manager->AddResource(XString("GS.Login.Password"), "mine", kMatchSection, 0), S_OK);
    ASSERT_EQ(m_Manager->AddResource(XString("Game.HostIsLocal"), int32_t(0), kMatchSection, 0), S_OK);
    PublishingKeys keys;
    // Must come before the peer's keys are applied, because the registered game keys are the list
    // they are checked against.
    keys.RegisterInitialKeys(7, false);
    struct Case
    {
        const char* Key;
        const char* Value;
        ZefResult Answer;
    };
    const Case cases[] = {
        {"hostname", "bob", S_OK},             // a game key with a value behind it ("Game.hostname")
        {"Login.Password", "theirs", S_FALSE}, // a value under a prefix, but no key of the game
        {"HostIsLocal", "1", S_FALSE},
        {"Game.hostname", "carol", S_FALSE},    // keys are matched whole
        {"gamemode", "closedplaying", S_FALSE}, // a game key without a value behind it
        {"", "x", S_FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys.ApplyPeerGameKey(c.Key, c.Value), c.Answer) << c.Key;
    const char* text = nullptr;
    ASSERT_EQ(ZNGetDataString("Game.hostname", &text), S_OK);
    EXPECT_STREQ(text, "bob");
    ASSERT_EQ(ZNGetDataString("GS.Login.Password", &text), S_OK);
    EXPECT_STREQ(text, "mine");
    // Still 0; the fallback of -1 would show up if the value were missing.
    EXPECT_EQ(ZNDataIntOr("Game.HostIsLocal", -1), 0);
}

TEST_F(GameBrowserKeysTest, OnlyTheFirstThirtyFiveSharedValuesFollowTheirChanges)
{
    PublishingKeys keys;
    // One value more than there are hooks: indexes 0 to 34 get one, and index 35 does not.
    for (int i = 0; i < 36; ++i) {
        const std::string name = "Game.Shared" + std::to_string(i);
        ASSERT_EQ(m_Manager->AddResource(XString(name.c_str()), int32_t(0), kMatchSection, 0), S_OK);
        // Sharing succeeds for the last value too, even though no hook is left for it; it just
        // does not follow later changes. With a null key the data name itself serves as the key.
        ASSERT_EQ(keys.ShareIntDataValue(GameBrowserKeys::kGameKeys, name.c_str(), 0, nullptr), S_OK);
    }
    EXPECT_EQ(keys.GetHookCount(), GameBrowserKeys::kHookCapacity);
    ASSERT_EQ(ZNSetDataInt("Game.Shared34", 1), S_OK);
    ASSERT_EQ(ZNSetDataInt("Game.Shared35", 1), S_OK);
    // Both values were changed, but only index 34, the thirty-fifth, has a hook to publish it.
    EXPECT_EQ(keys.m_Published, (std::vector<std::string>{"Game.Shared34=1"}));
    // 7 is no valid kind of key, so the call fails before the hook limit could matter.
    EXPECT_EQ(keys.ShareDataValue(7, "Game.Wind", "", nullptr), E_FAIL);
}

} // namespace
