// The games a browser knows of and the one under preview: games other machines announce are
// listed once per title, the previewed game's keys fill the front end's display values.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/lobby/ShownText.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstring>

namespace {

void GameListInfo(const char* line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line;
}

std::string GameListKey(const NetworkGame* game, const char* key)
{
    XString value;
    return game != nullptr && game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

// The language text naming a game's kind of match; an unknown kind shows as itself.
std::string GameListSubGameTypeText(const std::string& type)
{
    static const char* const kTypes[][2] = {{"Fort", "FETXT.ClassicForts"},      {"Destruction", "FETXT.Destruction"},
                                            {"Statue", "FETXT.StatueDefend"},    {"Survivor", "FETXT.Survivor"},
                                            {"Multiplayer", "FETXT.Deathmatch"}, {"", "FETXT.Deathmatch"}};
    for (const auto& row : kTypes)
        if (type == row[0])
            return SetUpDisplayText(row[1]);
    return ShownAsText(type);
}

} // namespace

ZefResult GameBrowserBase::AddGame(NetworkGame* game)
{
    if (m_IsHost) {
        GameListInfo("Hosting game, so we won't add one.\r\n");
        return S_FALSE;
    }
    if (game == nullptr) {
        GameListInfo("GameBrowser::AddGame() was passed a NULL pointer.\r\n");
        return S_FALSE;
    }
    if (!m_Games)
        return S_FALSE;
    const std::string title = GameListKey(game, "hostname");
    if (title.empty())
        return S_FALSE;
    if (m_Games->FindByKey("hostname", title.c_str()) == nullptr) {
        ZefPtr<NetworkGame> copy(static_cast<NetworkGame*>(XContainer::Clone(game)));
        ZefObjectBase* item = copy.Get();
        if (!copy || ZefFailed(MField::InsertRefs(m_Games->m_Games.GetSlot(), &item, m_Games->GetCount(), 1)))
            return S_FALSE;
    }
    if (m_LobbyState == 0)
        SetUpBroadcastText("FE.PopulateTable", "Games");
    return S_FALSE;
}

ZefResult GameBrowserBase::RemoveGame(NetworkGame* game)
{
    uint32_t index = 0;
    if (game == nullptr || !m_Games || m_Games->IndexOf(game, &index) != S_OK)
        return S_FALSE;
    if (game == m_CurrentGame.Get())
        m_CurrentGame.Reset();
    (void)m_Games->m_Games.Remove(index, 1);
    // The previewed game has gone: its join would find nothing. One before it moves it up.
    if (int32_t(index) == m_PreviewIndex || m_Games->GetCount() == 0)
        SetUpSetInt("ZNNET.JoinGameEnabled", 0);
    else if (int32_t(index) < m_PreviewIndex)
        --m_PreviewIndex;
    SetUpBroadcastText("FE.PopulateTable", "Games");
    return S_OK;
}

ZefResult GameBrowserBase::PreviewGame(NetworkGame* game)
{
    uint32_t index = 0;
    if (game != nullptr && m_Games && m_Games->IndexOf(game, &index) == S_OK)
        m_PreviewIndex = int32_t(index);
    // The preview lives in the LAN screen only; a pop-up over it keeps its items.
    if (SetUpText("FE.CurrentMenu") != "ZNNET.MainMenu" || FrontEndService::GetCurrentPopUpLayer() != 0)
        return S_FALSE;
    SetUpBroadcastText("ZNMsg.RemoveItem", "GamePreview");
    SetUpBroadcastText("ZNMsg.RemoveItem", "ZNNET.MainMenu.NoGamePreview");
    SetUpBroadcastText("ZNMsg.RemoveItem", "ZNNET.MainMenu.NoGamePreview2");
    if (game != nullptr) {
        TeamValues::BroadcastTwoTexts("ZNMsg.AddItem", "ZNNET.MainMenu.GamePreview", "ZNNET.MainMenu");
        ShowGameDetails(game);
        SetUpSetInt("ZNNET.JoinGameEnabled", 1);
    } else {
        TeamValues::BroadcastTwoTexts("ZNMsg.AddItem", "ZNNET.MainMenu.NoGamePreview", "ZNNET.MainMenu");
        TeamValues::BroadcastTwoTexts("ZNMsg.AddItem", "ZNNET.MainMenu.NoGamePreview2", "ZNNET.MainMenu");
        SetUpSetInt("ZNNET.JoinGameEnabled", 0);
    }
    return S_OK;
}

void GameBrowserBase::ShowGameDetails(const NetworkGame* game)
{
    if (game == nullptr)
        return;
    // What a peer announced is shown as text; of the data values only a scheme's name is read.
    SetUpSetText("ZNNET.Display.GameName", ShownAsText(GameListKey(game, "hostname")).c_str());
    const std::string scheme = GameListKey(game, "scheme");
    if (!scheme.empty()) {
        const char* text = nullptr;
        const bool readable =
            scheme.rfind("FE.Scheme.", 0) == 0 && ZNGetDataString(scheme.c_str(), &text) == S_OK && text != nullptr;
        SetUpSetText("ZNNET.Display.Scheme", readable ? text : ShownAsText(scheme).c_str());
    }
    const std::string landscape = GameListKey(game, "landscape");
    if (!landscape.empty()) {
        SetUpSetText("ZND.Level.Current", landscape.c_str());
        XContainer* details = nullptr;
        if (ZNGetDataContainer(landscape.c_str(), &details) == S_OK && details != nullptr &&
            details->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass)) {
            const char* image = static_cast<const ZNFE_LevelDetails*>(details)->m_Frontend_Image.GetText();
            if (image[0] != '\0')
                SetUpSetText("ZND.Level.Copy", image);
        }
    }
    int32_t seed = 0;
    (void)game->GetIntKey("seed", &seed); // a missing seed reads as 0
    SetUpSetInt("ZND.Level.Seed", seed);
    const std::string maxPlayers = GameListKey(game, "maxplayers");
    if (!maxPlayers.empty()) {
        SetUpSetText("ZNNET.Display.MaxPlayers", ShownAsText(maxPlayers).c_str());
        // A peer's number: read without overflow, and never below zero.
        SetUpSetInt("ZNNET.Value.MaxPlayers", std::max(LobbyReadWholeNumber(maxPlayers), 0));
    }
    SetUpSetText("ZNNET.Display.SubGameType", GameListSubGameTypeText(GameListKey(game, "subgametype")).c_str());
    // The key carries the game's password itself: an empty one (no password) is not a yes.
    const std::string password = GameListKey(game, "password");
    SetUpSetText("ZNNET.Display.Password",
                 SetUpDisplayText(!password.empty() && password != "0" ? "FETXT.Yes" : "FETXT.No").c_str());
}
