/*
 * Implements the records of the timed net messages and stamps each one with the current task time
 * as it is constructed.
 */
#include "code/brantle/net/messages/ClientMsg.h"

#include "engine/kernel/tasks/TaskManager.h"

ZN_IMPLEMENT_RECORD(ClientMsg, BaseNetMsg, ZN_CLIENT_MSG_FIELDS)
ZN_IMPLEMENT_RECORD(ClientTimeSyncMsg, ClientMsg, ZN_NET_MSG_WITHOUT_FIELDS)
ZN_IMPLEMENT_RECORD(GameDataSetupMsg, ClientMsg, ZN_GAME_DATA_SETUP_MSG_FIELDS)
ZN_IMPLEMENT_RECORD(GameStartMsg, ClientMsg, ZN_NET_MSG_WITHOUT_FIELDS)
ZN_IMPLEMENT_RECORD(ClientSurrenderMsg, ClientMsg, ZN_CLIENT_SURRENDER_MSG_FIELDS)
ZN_IMPLEMENT_RECORD(ClientReplayRoundMsg, ClientMsg, ZN_CLIENT_REPLAY_ROUND_MSG_FIELDS)

ClientMsg::ClientMsg()
{
    const TaskManager* manager = ZefGetTaskManager();
    // Read once, at construction: a message sent later keeps this time unless the sender sets
    // another.
    m_DispatchTime = manager != nullptr ? manager->GetCurrentTime() : 0;
}
