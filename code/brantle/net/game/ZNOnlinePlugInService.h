#pragma once
// The bridge between the front end and an online plug-in (an account service with sign-in,
// friends, invitations and hosted online games). This program attaches no plug-in, so the bridge
// logs every "xo.msg" request it is sent and drops it, its queries answer none, and nothing calls
// back; what stays is its own part:
//
//   "Xbox.msgCustomUserMenu" Quit|Restart|Draw -> the confirmation box ("ZNNETP.MessageBox");
//       "xo.msgOption1" then quits, restarts or draws the round, "xo.msgOption2" only closes it
//   "ZNNET.CheckScheme" Host|Opti             -> a destruction game has no scheme, any other one
//       has; the match search also turns its landscape choice on or off and fills its table
//   "ZNNET.CheckPlayers"                      -> needs the plug-in's online game: logged, nothing
//
// Created by the main start-up with the other main services; one instance (GetInstance). Main
// thread only.
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <array>
#include <cstdint>
#include <string>

class ZNOnlinePlugInService : public Service, public ZNSingleInstance<ZNOnlinePlugInService>
{
    ZEF_DECLARE_CLASS(ZNOnlinePlugInService, Service, "{62c98fa7-352f-4ffc-b026-1ae756ed24c9}")
public:
    // The requests it forwards are the message catalogue's online-link names, by index.
    static constexpr int32_t kForwardedCount = int32_t(kZNOnlineLinkMessageCount);
    enum PopUp : int32_t
    {
        kPopUpMessageBox = 0,
        kPopUpNone = 9,
    };
    enum Confirmation : int32_t
    {
        kConfirmQuit = 0,
        kConfirmRestart = 1,
        kConfirmDraw = 2,
        kConfirmNone = 3,
    };

    ZNOnlinePlugInService();
    ~ZNOnlinePlugInService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The requests the bridge passes to a plug-in, in its order; the index of a name, or
    // kForwardedCount for one it does not forward.
    static const char* ForwardedName(int32_t index);
    static int32_t ForwardedIndex(const char* name);
    // The front end's main menu by the plug-in's menu state: always "ZNFE.MainMenu" here.
    static const char* MainMenuName();

    int32_t GetPendingConfirmation() const { return m_PendingConfirmation; }
    int32_t GetCurrentPopUp() const { return m_CurrentPopUp; }
    int32_t GetForwardedCount() const { return m_Forwarded; }

private:
    void Initialise();
    void ShutDown();
    void Forward(const TaskMessage* message);
    void AskConfirmation(const char* what);
    void Confirm(bool yes);
    void CheckScheme(const char* prefix);
    void CheckPlayers();

    std::array<MessageInterestHolder, kForwardedCount> m_ForwardInterests;
    MessageInterestHolder m_FcbInterest;
    MessageInterestHolder m_StartButtonInterest;
    MessageInterestHolder m_UserMenuInterest;
    MessageInterestHolder m_CheckSchemeInterest;
    MessageInterestHolder m_CheckPlayersInterest;
    MessageInterestHolder m_ChangeMenuInterest;
    int32_t m_CurrentPopUp = kPopUpNone;
    int32_t m_RequestedPopUp = kPopUpNone;
    int32_t m_PendingConfirmation = kConfirmNone;
    // The invitation ticker: the next invitation shown and when (none are ever stored here).
    int32_t m_TickerIndex = -1;
    uint32_t m_TickerDue = 0;
    int32_t m_Forwarded = 0;
};
