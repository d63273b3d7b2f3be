/*
 * Implements the records of the root net message and four plain ones, with a root Execute that
 * does nothing.
 */
#include "code/brantle/net/messages/BaseNetMsg.h"

ZN_IMPLEMENT_RECORD(BaseNetMsg, XContainer, ZN_BASE_NET_MSG_FIELDS)
ZN_IMPLEMENT_RECORD(StringNetMsg, BaseNetMsg, ZN_STRING_NET_MSG_FIELDS)
ZN_IMPLEMENT_RECORD(ClientGameLoadCompleteMsg, BaseNetMsg, ZN_NET_MSG_WITHOUT_FIELDS)
ZN_IMPLEMENT_RECORD(ClientFeLoadCompleteMsg, BaseNetMsg, ZN_NET_MSG_WITHOUT_FIELDS)
ZN_IMPLEMENT_RECORD(BuggerOffMsg, BaseNetMsg, ZN_NET_MSG_WITHOUT_FIELDS)

ZefResult BaseNetMsg::Execute(Player*)
{
    // Reports success without looking at the sender.
    return S_OK;
}
