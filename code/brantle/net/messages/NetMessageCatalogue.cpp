/*
 * Holds two ordered lists of class identifiers and registers either one with a net stream. The two
 * public functions differ only in the list they pass on; the shared helper walks it from front to
 * back, because the order of registration has to match the table. Nothing is kept between calls,
 * so each stream needs its own registration.
 */
#include "code/brantle/net/messages/NetMessageCatalogue.h"

#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/net/messages/BaseNetMsg.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"

#include <span>

namespace {

// Adding or moving an entry in the middle renumbers all that follow. With one more class before
// BrowserReadyStateMessage, TeamMessage would go from 26 to 27, which a peer with the old table
// reads as BrowserWelcomeMessage. The count in the header must equal the number of entries: an
// extra entry does not compile, and a missing one leaves a null pointer at the end that
// RegisterAll would dereference.
const ZefGuid* const kNetGameClasses[kNetGameClassCount] = {
    &StringNetMsg::kClassGuid,                  // 0
    &ClientGameLoadCompleteMsg::kClassGuid,     // 1
    &ClientMsg::kClassGuid,                     // 2
    &NetStoredMessageArray::kClassGuid,         // 3
    &NetStoredStringMessageArray::kClassGuid,   // 4
    &NetStoredIntMessageArray::kClassGuid,      // 5
    &NetStoredTwoIntMessageArray::kClassGuid,   // 6
    &NetStoredFloatMessageArray::kClassGuid,    // 7
    &NetStoredTwoFloatMessageArray::kClassGuid, // 8
    &ClientTimeSyncMsg::kClassGuid,             // 9
    &GameDataSetupMsg::kClassGuid,              // 10
    &GameStateValidationMsg::kClassGuid,        // 11
    &ClientToClientMsg::kClassGuid,             // 12
    &AllianceMsg::kClassGuid,                   // 13
    &GlobalChat::kClassGuid,                    // 14
    &GlobalAnonChat::kClassGuid,                // 15
    &GlobalActionChat::kClassGuid,              // 16
    &PlayerChat::kClassGuid,                    // 17
    &AllianceChat::kClassGuid,                  // 18
    &SchemeData::kClassGuid,                    // 19
    &WeaponSettingsData::kClassGuid,            // 20
    &GribDataChecksums::kClassGuid,             // 21
    &ClientSurrenderMsg::kClassGuid,            // 22
    &ClientReplayRoundMsg::kClassGuid,          // 23
    &GameStartMsg::kClassGuid,                  // 24
    &BrowserReadyStateMessage::kClassGuid,      // 25
    &TeamMessage::kClassGuid,                   // 26
    &BrowserWelcomeMessage::kClassGuid,         // 27
    &Player::kClassGuid,                        // 28
    &StoredTeamData::kClassGuid,                // 29
    &WeaponFactoryContainer::kClassGuid,        // 30
    &SchemeData::kClassGuid,                    // 31
    &WeaponSettingsData::kClassGuid,            // 32
};

// Numbers mean something only together with their table: TeamMessage is 0 here but 26 in the game
// table, and WeaponSettingsData is 6 here but 20 or 32 there.
const ZefGuid* const kLobbyMessageClasses[kLobbyMessageClassCount] = {
    &TeamMessage::kClassGuid,
    &BrowserWelcomeMessage::kClassGuid,
    &BrowserReadyStateMessage::kClassGuid,
    &Player::kClassGuid,
    &StoredTeamData::kClassGuid,
    &WeaponFactoryContainer::kClassGuid,
    &WeaponSettingsData::kClassGuid,
};

// Stops at the first class the stream refuses and turns whatever error it gave into E_FAIL; a null
// stream gives E_POINTER before anything is registered. The game table names two classes twice, so
// it can succeed only if the stream accepts a repeated class.
ZefResult RegisterAll(NetStream* stream, std::span<const ZefGuid* const> classes)
{
    if (stream == nullptr)
        return E_POINTER;
    for (const ZefGuid* guid : classes)
        if (ZefFailed(stream->RegisterClass(*guid)))
            return E_FAIL;
    return S_OK;
}

} // namespace

ZefResult ZNRegisterNetGameClasses(NetStream* stream)
{
    return RegisterAll(stream, kNetGameClasses);
}

ZefResult ZNRegisterLobbyMessageClasses(NetStream* stream)
{
    return RegisterAll(stream, kLobbyMessageClasses);
}
