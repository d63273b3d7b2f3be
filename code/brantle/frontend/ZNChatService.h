#pragma once
// The chat of a network game and of the lobbies, made by the flow by its class name "ChatService".
// It owns the chat console (the entry line "ZNNET.Chat.Out" and the history "Chat.Messages" that
// the pop-up "ZNNETP.Chat" shows), turns a typed line into a chat line (global, "/prv <name>",
// "/anon", "/me") or an ignore request ("/ignore <name>"), sends it to the other players (as a
// net message in a network game, else through the lobby with "GS.SendChat"), shows what arrives
// ("Chat.Message"), and signals new lines with its child ChatIndicatorEntity while the console is
// closed. In a local game it takes no chat message at all.
//
// Lines from other machines are outside input: names and texts are length-checked before use and
// never used as formats. Main thread only.
#include "code/brantle/frontend/ZNChatLine.h"
#include "code/brantle/net/ChatService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>
#include <vector>

class ZNFE_TextMeasure;

class ZNChatService : public Service, public ChatService
{
    ZEF_DECLARE_CLASS(ZNChatService, Service, "{AA178EC5-2482-4B13-B9E8-66ACAA3DCA52}")
public:
    // Chat kinds: a history line's scope and the first value of a chat line message.
    static constexpr int32_t kChatGlobal = ZNChatLine::kGlobal;
    static constexpr int32_t kChatPrivate = ZNChatLine::kPrivate;
    static constexpr int32_t kChatAnonymous = ZNChatLine::kAnonymous;
    static constexpr int32_t kChatAction = ZNChatLine::kAction;
    static constexpr int32_t kChatSystem = ZNChatLine::kSystem;
    static constexpr int32_t kChatIgnore = ZNChatLine::kIgnore;
    // Colours of history lines: indices into the front end's colour table.
    static constexpr uint32_t kColourAnonymous = 2;
    static constexpr uint32_t kColourGlobal = 2;
    static constexpr uint32_t kColourAction = 10;
    static constexpr uint32_t kColourOwnPrivate = 21;
    static constexpr uint32_t kColourReceivedPrivate = 21;
    // Longest name and text taken from a received line (longer names drop the line, longer texts
    // are cut at a character boundary).
    static constexpr size_t kMaxNameBytes = ZNChatLine::kMaxNameBytes;
    static constexpr size_t kMaxTextBytes = ZNChatLine::kMaxTextBytes;
    // The history's layout: the console's width, the text scale.
    static constexpr float kHistoryWidth = 440.0f;
    static constexpr float kHistoryScale = 13.0f;

    ZNChatService();
    ~ZNChatService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The kind a typed line asks for, from its leading command word (any case).
    static int32_t ParseCommand(const std::string& line);
    // The recipient a "/prv" or "/ignore" line names: the first of the players (in list order)
    // whose "<command> <name>" occurs in the line, any case, in the player's own spelling; ""
    // for the other kinds or no match.
    static std::string GetTargetName(const std::string& line, int32_t kind, const std::vector<std::string>& players);
    // The text part of a typed line of that kind with that recipient.
    static std::string GetMessageText(const std::string& line, int32_t kind, const std::string& recipient);

    // Sends the entry line; an empty recipient takes the one the line names.
    void SendChat(const std::string& presetRecipient);
    // Shows a chat line (from another machine or the local echo).
    void ReceiveChat(int32_t kind, const char* sender, const char* recipient, const char* text);
    // "Chat.Action": "<name> <text>", the text being the data string named first, else first itself.
    void AddSystemLine(const char* first, const char* name);
    void ClearHistory();
    void OpenConsole();
    void CloseConsole();
    // Lays the text out into history lines of that name, colour and kind.
    void AddHistoryText(const char* name, const char* text, uint32_t colour, uint32_t kind);

    // ChatService.
    bool IsConsoleOpen() override { return m_ConsoleOpen; }
    const char* GetLinePrefix() override { return m_CommandPrefix.c_str(); }

    const std::vector<std::string>& GetIgnoreList() const { return m_IgnoreList; }
    TaskId GetIndicatorTaskId() const { return m_IndicatorTaskId; }

private:
    void Initialise();
    void CleanUp();
    bool HandleChatMessage(TaskMessage* message);
    bool IsIgnored(const char* name) const;
    static std::vector<std::string> PlayerNames();
    static bool IsListedPlayer(const std::string& nick);
    static bool FlowInGame();

    TaskId m_IndicatorTaskId = kNoTask;
    bool m_ConsoleOpen = false;
    bool m_ToggledThisFrame = false;
    std::string m_CommandPrefix;
    std::vector<std::string> m_IgnoreList;
    std::vector<MessageInterestHolder> m_Interests;
};
