// Reads whatever a lobby datagram holds as the game browser's lobby port does: one message with
// the browser's own class table, the whole datagram and nothing after it. What reads as a lobby
// message is carried out with a sender, as a received one would be (without a browser it goes
// nowhere; the browser's checks of who may send what are tested with the browser). No input may
// crash, leak or read past the datagram.
#include "code/brantle/net/messages/BaseNetMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The largest datagram the lobby port takes.
constexpr size_t kLobbyFuzzMaxDatagram = 65507;

struct LobbyFuzzState
{
    NetStream Stream;
    ZefPtr<Player> Sender;
};

LobbyFuzzState* LobbyFuzzSetUp()
{
    FuzzStartQuietly();
    auto* state = new LobbyFuzzState;
    if (ZefFailed(ZNRegisterLobbyMessageClasses(&state->Stream)))
        std::abort();
    state->Sender = ZefPtr<Player>(static_cast<Player*>(Player::sClass.CreateInstance()));
    if (state->Sender.Get() == nullptr)
        std::abort();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LobbyFuzzState* const state = LobbyFuzzSetUp();
    if (size == 0 || size > kLobbyFuzzMaxDatagram)
        return 0;
    // The datagram in a block of its own size, so a read past its end is caught.
    std::vector<uint8_t> datagram(data, data + size);
    state->Stream.SetReadPosition(datagram.data(), uint32_t(datagram.size()));
    ZefPtr<XContainer> read = state->Stream.Read();
    if (!read || state->Stream.GetBytesLeft() != 0)
        return 0;
    if (read->GetClass()->IsDerivedFrom(&BaseNetMsg::sClass))
        (void)static_cast<BaseNetMsg*>(read.Get())->Execute(state->Sender.Get()); // refusals are expected
    return 0;
}
