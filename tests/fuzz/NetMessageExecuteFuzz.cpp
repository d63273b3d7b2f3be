// Carries out whatever a peer's packet reads as, as the network game service does on receipt: the
// bytes are read with the network game's class table and each message read is executed with a
// sender, in a game that trusts it. The values a received set-up touches exist, so its data path
// runs; no message may crash, leak or read past the packet or an array of its own.
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/messages/BaseNetMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/text/XString.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A network game in which the sender may send everything, so each message's own work runs (who
// may send what is the peer input and service tests' part).
class TrustingNet final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return false; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    bool IsHostPlayer(const Player*) override { return true; }
    bool IsPlayerInTurn(const Player*) override { return true; }
    bool IsPlayerAt(uint32_t, const Player*) override { return true; }
};

struct ExecuteFuzzState
{
    NetStream Stream;
    ZefPtr<Player> Sender;
    TrustingNet Net;
};

ExecuteFuzzState* ExecuteFuzzSetUp()
{
    FuzzStartQuietly();
    auto* state = new ExecuteFuzzState;
    if (ZefFailed(ZNRegisterNetGameClasses(&state->Stream)))
        std::abort();
    state->Sender = ZefPtr<Player>(static_cast<Player*>(Player::sClass.CreateInstance()));
    XDataResourceManager* manager = ZefGetDataResourceManager();
    if (manager == nullptr || state->Sender.Get() == nullptr)
        std::abort();
    ZefPtr<SchemeData> scheme(static_cast<SchemeData*>(SchemeData::sClass.CreateInstance()));
    // The fuzz run checks that hostile input is survived; these set-up statuses are not what it checks.
    (void)manager->AddResource(XString("ZND.Level.Seed"), int32_t(1), 14, 0);
    (void)manager->AddResource(XString("ZND.Level.Current"), "Level", 14, 0);
    (void)manager->AddResource(XString("GM.SchemeData"), static_cast<XContainer*>(scheme.Get()), 14, 0);
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ExecuteFuzzState* const state = ExecuteFuzzSetUp();
    if (size > NetStream::kMaxMessageBytes)
        return 0;
    // The packet in a block of its own size, so a read past its end is caught.
    std::vector<uint8_t> packet(data, data + size);
    state->Stream.SetReadPosition(packet.data(), uint32_t(packet.size()));
    while (state->Stream.GetBytesLeft() > 0) {
        ZefPtr<XContainer> read = state->Stream.Read();
        if (read.Get() == nullptr)
            break;
        if (read->GetClass()->IsDerivedFrom(&BaseNetMsg::sClass))
            (void)static_cast<BaseNetMsg*>(read.Get())->Execute(state->Sender.Get()); // refusals are expected
    }
    return 0;
}
