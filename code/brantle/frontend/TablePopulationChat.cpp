// The chat console's lists and the lobby's pop-ups: the players to whisper to ("ZNNETP.ChatNames"),
// the chat history ("ZNNET.ChatHistory"), the barracks teams to bring into a network game
// ("ZNNETP.SelectTeamList") and the yes/no text of the game's password. Nicks and chat lines come
// from other machines: they are shown clipped, with control bytes as blanks, and a colour number
// they carry is used only when it names a colour.
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/records/Player.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A nick as shown and as put in an action: nicks are short, anything longer was not sent by a game.
constexpr size_t kChatNickMax = 32;
// A chat line as shown.
constexpr size_t kChatLineMax = 256;

std::string ChatShown(const char* text, size_t most)
{
    std::string shown = text != nullptr ? text : "";
    if (shown.size() > most)
        shown.resize(most);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return shown;
}

const PlayerList* ChatPlayerList()
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer("GS.PlayerList", &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return nullptr;
    return static_cast<const PlayerList*>(record);
}

// The nick is another machine's player of the lobby.
bool ChatIsOtherPlayer(const PlayerList* players, const char* nick)
{
    const Player* player = players != nullptr ? players->FindByNick(nick) : nullptr;
    return player != nullptr && !player->m_Local;
}

const GameInitData* ChatGameInitData()
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer("GM.GameInitData", &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return nullptr;
    return static_cast<const GameInitData*>(record);
}

// A colour number from a message: only the named colours; anything else shows white.
ZNFE_GradientColours ChatColour(uint32_t colour)
{
    return colour < uint32_t(kGC_LAST_Dont_Use) && colour != uint32_t(kGC_Invalid) ? ZNFE_GradientColours(colour)
                                                                                   : kGC_Solid_White;
}

ZefPtr<ZNFE_StringColumns> ChatCell(const std::string& text, ZNFE_GradientColours colour)
{
    ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
    cell->m_Text = XString(text.c_str());
    cell->m_Width = 100.0f;
    cell->m_WidthIsInPercent = true;
    cell->m_FontSize = 13.0f;
    cell->m_KeepWhiteSpace = false;
    cell->m_ColourFRONT_Normal = colour;
    return cell;
}

} // namespace

ZNFE_GradientColours TablePlayerNameColour(const char* nick)
{
    const GameInitData* init = ChatGameInitData();
    if (init == nullptr || nick == nullptr)
        return kGC_Header_Orange;
    const uint32_t count = std::min<uint32_t>(init->m_NumberOfTeams, 4);
    for (uint32_t slot = 0; slot < count; ++slot)
        if (std::strcmp(init->GetTeamPlayer(slot).GetText(), nick) == 0)
            return TableTeamColour(init->GetTeamAlliedGroup(slot));
    return kGC_Header_Orange;
}

void TablePopulationService::PopulateChatPlayers()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNNETP.ChatNames", &guard);
    if (list == nullptr)
        return;
    const char* own = nullptr;
    const std::string ownNick = ZNGetDataString("GS.Login.Nick", &own) == S_OK && own != nullptr ? own : "";
    GameBrowser* browser = GameBrowser::GetInstance();
    if (const PlayerList* players = ChatPlayerList()) {
        for (uint32_t i = 0; i < players->GetCount(); ++i) {
            const Player* player = players->m_Players[i];
            if (player == nullptr)
                continue;
            const char* nick = player->m_Nick.GetText();
            const std::string shown = ChatShown(nick, kChatNickMax);
            ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
            row->m_RowHeight = 20.0f;
            row->m_Anim_Highlight = kANIM_None;
            row->m_BorderFitContents = true;
            ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
            cell->m_Text = XString(shown.c_str());
            cell->m_ColourFRONT_Normal = shown.empty() ? kGC_Solid_White : TablePlayerNameColour(nick);
            // Only a nick that arrived whole can be whispered to; a clipped one would name someone else.
            const bool whole = std::strlen(nick) <= kChatNickMax && shown == nick;
            if (shown.empty() || shown == ownNick || !whole) {
                row->m_Decorative = true;
            } else if (browser != nullptr && browser->IsDisconnectedPlayer(nick)) {
                cell->m_ColourFRONT_Normal = kGC_Disabled_Grey;
                row->m_Decorative = true;
            } else {
                TableSetActions(row->m_Messages_Selected, {"ZNMsg.SetDataResource^ZNNET.Chat.Out^/prv " + shown + " ",
                                                           "ZNMsg.SelectItem$Chat Edit"});
                row->m_Decorative = false;
            }
            TableAppend(row.Get(), cell.Get());
            TableAppendRow(list, row.Get());
        }
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateChatMessages()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNNET.ChatHistory", &guard);
    if (list == nullptr)
        return;
    XContainer* record = nullptr;
    if (ZNGetDataContainer("Chat.Messages", &record) == S_OK && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&ChatMessagesContainer::sClass)) {
        const auto* chat = static_cast<const ChatMessagesContainer*>(record);
        // The four lists are kept equally long; a shorter one gives blanks rather than a bad read.
        for (uint32_t k = 0; k < chat->m_Content.GetCount(); ++k) {
            const char* sender = k < chat->m_Sender.GetCount() ? chat->m_Sender[k].GetText() : "";
            const ZNFE_GradientColours colour =
                ChatColour(k < chat->m_Colour.GetCount() ? chat->m_Colour[k] : uint32_t(kGC_Solid_White));
            const bool whole = k < chat->m_Scope.GetCount() && chat->m_Scope[k] == 4;
            const std::string content = ChatShown(chat->m_Content[k].GetText(), kChatLineMax);
            const std::string from = ChatShown(sender, kChatNickMax);
            ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
            row->m_Decorative = true;
            row->m_RowHeight = 15.0f;
            if (from.empty())
                TableAppend(row.Get(), ChatCell("", kGC_Solid_White).Get());
            else if (whole)
                TableAppend(row.Get(), ChatCell(from + " " + content, colour).Get());
            else
                TableAppend(row.Get(), ChatCell(from + ":", TablePlayerNameColour(sender)).Get());
            if (!whole)
                TableAppend(row.Get(), ChatCell(content, colour).Get());
            TableAppendRow(list, row.Get());
        }
    } else {
        ZefReportErrorF("Failed to create data resource : %s\n", "Chat.Messages");
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateNetworkSelectTeam()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNNETP.SelectTeamList", &guard);
    if (list == nullptr)
        return;
    if (const TeamDataColective* barracks = TableBarracks()) {
        // Without the team service every human team is offered. Another player's team of the same
        // name is another team (every barracks starts with the same one): this one joins under a
        // name of its own, so only a name that no other listed player brought is left out.
        const TeamControlService* teams = TeamControlService::GetInstance();
        const PlayerList* players = ChatPlayerList();
        const GameInitData* init = ChatGameInitData();
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            const StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr || team->m_Skill != 0)
                continue;
            const char* name = team->m_TeamName.c_str();
            uint32_t slot = 0;
            if (teams != nullptr && teams->IsTeamInGame(name) &&
                (init == nullptr || init->FindTeamByName(name, &slot) != S_OK ||
                 !ChatIsOtherPlayer(players, init->GetTeamPlayer(slot).GetText())))
                continue;
            ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
            ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
            gap->m_ExpandToFitAvailableSpace = true;
            TableAppendFramed(row.Get(), TableNewPopUpName(name, 80.0f).Get(), gap.Get());
            row->m_Sort = XString(name);
            TableSetActions(row->m_Messages_Selected,
                            {std::string("GS.AddTeam$") + name, "ZNMsg.KillPopUp", "Xbox.msgLCS"});
            TableAppendRow(list, row.Get());
        }
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateGamePassword()
{
    const char* password = nullptr;
    const bool set =
        ZNGetDataString("ZNNET.Value.Password", &password) == S_OK && password != nullptr && password[0] != '\0';
    (void)ZNSetDataString("ZNNET.Display.Password", TableTextOf(set ? "FETXT.Yes" : "FETXT.No").c_str());
}
