/*
 * Checks that the free ZN functions give single-player answers while no service exists and pass
 * the question on once one does. Constructing a fake is all it takes to make it the instance that
 * GetInstance returns, and the tests never register one by hand. The first test therefore needs
 * that no service, chat or browser is alive when it runs, which holds because the other tests keep
 * their fakes as locals.
 */
#include "code/brantle/net/ChatService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/lobby/GameBrowser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FakeNetService final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return m_Local; }
    bool IsStalled() override { return m_Stalled; }
    void Pump(uint32_t timeMs) override { m_Pumped = timeMs; }
    bool m_Local = false;
    // Stalled starts true and m_Local false, the reverse of the answers given without a service,
    // so a default reply cannot pass for a forwarded one.
    bool m_Stalled = true;
    uint32_t m_Pumped = 0;
};

class FakeChatService final : public ChatService
{
public:
    bool IsConsoleOpen() override { return true; }
    const char* GetLinePrefix() override { return "/msg bob "; }
};

class FakeGameBrowser final : public GameBrowser
{
public:
    // Events are appended, not overwritten, so m_Heard shows their order and number: round 2 then
    // match 2 gives "round 2;won 2;".
    void OnMatchWon(int32_t team) override { m_Heard += "won " + std::to_string(team) + ";"; }
    void OnRoundWon(int32_t team) override { m_Heard += "round " + std::to_string(team) + ";"; }
    void OnRoundDrawn() override { m_Heard += "drawn;"; }
    void OnGameQuit() override { m_Heard += "quit;"; }
    bool IsDisconnectedPlayer(const char* nick) override { return std::string(nick) == "gone"; }
    std::string m_Heard;
};

TEST(NetServicesTest, OutsideNetworkPlayTheTeamIsLocalAndNothingStalls)
{
    EXPECT_EQ(NetService::GetInstance(), nullptr);
    EXPECT_FALSE(ZNIsNetworkGame());
    EXPECT_TRUE(ZNIsCurrentTeamLocal());
    EXPECT_FALSE(ZNIsNetworkStalled());
    ZNPumpNetwork(100); // nothing to pump
    EXPECT_EQ(ChatService::GetInstance(), nullptr);
    EXPECT_FALSE(ZNIsChatConsoleOpen());
    EXPECT_EQ(GameBrowser::GetInstance(), nullptr);
}

TEST(NetServicesTest, ANetworkGameAnswersThroughItsService)
{
    {
        // The inner scope destroys the fake before the final null check.
        FakeNetService net;
        EXPECT_EQ(NetService::GetInstance(), &net);
        EXPECT_TRUE(ZNIsNetworkGame());
        EXPECT_FALSE(ZNIsCurrentTeamLocal());
        EXPECT_TRUE(ZNIsNetworkStalled());
        ZNPumpNetwork(1234);
        EXPECT_EQ(net.m_Pumped, 1234u);
        net.m_Local = true;
        EXPECT_TRUE(ZNIsCurrentTeamLocal());
    }
    EXPECT_EQ(NetService::GetInstance(), nullptr) << "the service lets go when it ends";
}

TEST(NetServicesTest, TheChatAndTheCurrentBrowserAreReachedWhileTheyLive)
{
    FakeChatService chat;
    EXPECT_TRUE(ZNIsChatConsoleOpen());
    EXPECT_STREQ(ChatService::GetInstance()->GetLinePrefix(), "/msg bob ");
    FakeGameBrowser browser;
    if (GameBrowser* current = GameBrowser::GetInstance()) {
        current->OnRoundWon(2);
        current->OnMatchWon(2);
    }
    EXPECT_EQ(browser.m_Heard, "round 2;won 2;");
    EXPECT_TRUE(GameBrowser::GetInstance()->IsDisconnectedPlayer("gone"));
}

} // namespace
