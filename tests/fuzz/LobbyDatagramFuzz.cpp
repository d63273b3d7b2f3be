// Hands whatever a lobby datagram holds to the game browser as its lobby port would: read with
// the browser's own class table and, when it reads as one whole lobby message, checked against
// the sender and carried out. A listed guest at the datagram's address makes the checked path
// run; no input may crash, leak or read past the datagram.
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/text/XString.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class LobbyFuzzBrowser : public GameBrowserBase
{
    ZEF_DECLARE_CLASS(LobbyFuzzBrowser, GameBrowserBase, "{7c2d9e41-3a6b-4f08-b5c1-8e0a4d2f6b97}")
public:
    ZefResult Read(const uint8_t* bytes, uint32_t size) { return HandleLobbyDatagram(bytes, size, "127.0.0.1"); }
};

ZEF_IMPLEMENT_CLASS(LobbyFuzzBrowser, GameBrowserBase)

LobbyFuzzBrowser* LobbyFuzzSetUp()
{
    FuzzStartQuietly();
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr)
        std::abort();
    ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
    for (const char* nick : {"host", "guest"}) {
        ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
        player->m_Nick = XString(nick);
        player->m_Host = nick[0] == 'h';
        player->m_IpAddress = XString("127.0.0.1");
        if (players->InsertByNick(player.Get()) != S_OK)
            std::abort();
    }
    // The fuzz run checks that hostile input is survived; these set-up statuses are not what it checks.
    (void)manager->AddResource(XString("GS.PlayerList"), static_cast<XContainer*>(players.Get()), 14, 0);
    for (const char* name : {"ZND.Level.Current", "ZND.Level.Theme", "ZND.Level.TimeOfDay"})
        (void)manager->AddResource(XString(name), "", 14, 0);
    // Kept for the whole run.
    ZefPtr<LobbyFuzzBrowser> browser(static_cast<LobbyFuzzBrowser*>(LobbyFuzzBrowser::sClass.CreateInstance()));
    if (!browser)
        std::abort();
    return browser.Detach();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LobbyFuzzBrowser* const browser = LobbyFuzzSetUp();
    if (size > GameBrowserBase::kMaxLobbyDatagram)
        return 0;
    // The datagram in a block of its own size, so a read past its end is caught.
    std::vector<uint8_t> datagram(data, data + size);
    (void)browser->Read(datagram.data(), uint32_t(datagram.size())); // refusals are expected
    return 0;
}
