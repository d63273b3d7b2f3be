// The channel rows of the chat connection's command table: messages, joins and parts, nick and mode
// changes, the name and who lists, the join refusals and the key answers. Replies without their
// request are ignored, except the rows that update channels directly.
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/ChatKeyValues.h"
#include "code/brantle/net/matchmaking/ChatText.h"

#include <cstring>

namespace {
struct ChatRowTexts
{
    // Holds the converted characters for the length of one handler call; Pointers refers into
    // these strings.
    std::vector<std::u16string> Texts;
    std::vector<const char16_t*> Pointers;
    explicit ChatRowTexts(const std::vector<std::string>& texts)
    {
        Texts.reserve(texts.size());
        for (const std::string& t : texts)
            Texts.push_back(ChatTextToUtf16(t));
        // Taken only after the last text is in place, since adding a string can move the ones
        // before it.
        for (const std::u16string& t : Texts)
            Pointers.push_back(t.c_str());
    }
};

// A name of the name list: '@' and '+' in front are its mode bits.
std::string ChatRowStripModes(const std::string& nick, int* bits)
{
    *bits = 0;
    // Only one character is taken off: "@ann" gives "ann" with the operator bit, and "ann" comes
    // back unchanged with no bits.
    if (!nick.empty() && nick[0] == '@') {
        *bits = kChatUserOperator;
        return nick.substr(1);
    }
    if (!nick.empty() && nick[0] == '+') {
        *bits = kChatUserVoice;
        return nick.substr(1);
    }
    return nick;
}

bool ChatRowIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

void ChatConnection::QueueTied(int kind, const std::string& channel, std::function<void(ChatConnection*)> call)
{
    ChatEvent event;
    event.Kind = kind;
    // Ties the event to a channel by name and not by pointer, because the channel may be removed
    // from the table before the event runs.
    event.HasChannel = true;
    event.Channel = channel;
    event.Call = std::move(call);
    // With the queue full the event is dropped. The user lists and modes were changed before this
    // call, so the state stays right even when a handler is not told.
    if (m_Events.size() < kMaxQueuedEvents)
        QueueEvent(std::move(event));
}

bool ChatConnection::IsOwnNick(const std::string& nick) const
{
    // Compared by the chat's own rule for names, the same one that is used for channel names.
    return ChatNameEqual(nick, m_Nick);
}

void ChatConnection::QueueRequestFailure(const ChatPendingRequest& request)
{
    // Builds the "no answer" event for a request: the handler gets 0 for success and empty lists
    // or texts. The request itself is left where it is. Handler, context and name are copied into
    // the event, so the request may be gone by the time it runs.
    ChatEvent event;
    event.RequestId = request.Id;
    const ChatRequestData& data = request.Data;
    void* context = data.Context;
    switch (request.Kind) {
    case kChatRequestJoin:
        // Without a handler there is nobody to tell, so no event is queued; the other kinds do the
        // same.
        if (data.EnterResult == nullptr)
            return;
        event.Kind = kChatEventEnterResult;
        event.Call = [handler = data.EnterResult, context, name = ChatTextToUtf16(request.Name)](ChatConnection* self) {
            // A join that ends this way is reported as timed out. A refusal by the server goes
            // through FailJoin instead, which passes on the reason.
            handler(self, 0, kChatEnterTimedOut, name.c_str(), context);
        };
        break;
    case kChatRequestListUsers:
        if (data.UserList == nullptr)
            return;
        event.Kind = kChatEventUserList;
        event.Call = [handler = data.UserList, context, name = ChatTextToUtf16(request.Name)](ChatConnection* self) {
            handler(self, 0, name.c_str(), 0, nullptr, nullptr, context);
        };
        break;
    case kChatRequestQueryUser:
        if (data.UserInfo == nullptr)
            return;
        event.Kind = kChatEventUserInfo;
        event.Call = [handler = data.UserInfo, context, nick = ChatTextToUtf16(request.Name)](ChatConnection* self) {
            handler(self, 0, nick.c_str(), u"", u"", context);
        };
        break;
    case kChatRequestGlobalKeys:
        if (data.GlobalKeys == nullptr)
            return;
        event.Kind = kChatEventGlobalKeys;
        event.Call = [handler = data.GlobalKeys, context](ChatConnection* self) {
            handler(self, 0, u"", 0, nullptr, nullptr, context);
        };
        break;
    // Both kinds of key request share one handler type, so one event serves them.
    case kChatRequestUserKeys:
    case kChatRequestChannelKeys:
        if (data.ChannelKeys == nullptr)
            return;
        event.Kind = kChatEventChannelKeys;
        event.Call = [handler = data.ChannelKeys, context](ChatConnection* self) {
            handler(self, 0, u"", u"", 0, nullptr, nullptr, context);
        };
        break;
    default:
        return;
    }
    QueueEvent(std::move(event));
}

void ChatConnection::QueueMessage(const ChatLine& line, int type)
{
    // A message line has exactly a target and a text; any other shape is dropped.
    if (line.Params.size() != 2)
        return;
    const std::string& target = line.Params[0];
    std::string text = line.Params[1];
    // The \001 framing is looked at in plain messages only. The size is tested first, so that
    // text[1] exists.
    if (type == kChatMessagePlain && text.size() >= 2 && text[0] == '\001' && ChatRowIsLetter(text[1]) &&
        text.back() == '\001') {
        text.pop_back();
        const size_t space = text.find(' ');
        if (space != std::string::npos) {
            // "\001ACTION waves\001" has lost its last byte here and has its space at 7, so the
            // six characters from 1 are compared and "waves" is what remains. Another framed
            // command with an argument is dropped and not shown as chat.
            if (text.compare(1, space - 1, "ACTION") != 0)
                return;
            type = kChatMessageAction;
            text = text.substr(space + 1);
        }
    }
    const std::u16string sender = ChatTextToUtf16(line.PrefixNick);
    const std::u16string body = ChatTextToUtf16(text);
    // The target decides the way: the own nick makes it a private message for the global handler,
    // anything else has to be a channel in the table.
    if (IsOwnNick(target)) {
        if (m_Global.PrivateMessage == nullptr)
            return;
        ChatEvent event;
        event.Kind = kChatEventPrivateMessage;
        event.Call = [sender, body, type](ChatConnection* self) {
            self->m_Global.PrivateMessage(self, sender.c_str(), body.c_str(), type, self->m_Global.Context);
        };
        // A private message belongs to no channel, so its event is not tied to one and does not
        // depend on a channel still being there.
        QueueEvent(std::move(event));
        return;
    }
    const ChatChannel* channel = m_ChannelTable.Find(target);
    if (channel == nullptr || channel->Handlers.ChannelMessage == nullptr)
        return;
    // The channel's own spelling of the name is used, both for the later look-up and for what the
    // handler sees, even if the line wrote it differently.
    QueueTied(kChatEventChannelMessage, channel->Name,
              [key = channel->Name, name = ChatTextToUtf16(channel->Name), sender, body, type](ChatConnection* self) {
                  if (const ChatChannel* c = self->m_ChannelTable.Find(key))
                      c->Handlers.ChannelMessage(self, name.c_str(), sender.c_str(), body.c_str(), type,
                                                 c->Handlers.Context);
              });
}

void ChatConnection::OnPrivmsg(const ChatLine& line)
{
    QueueMessage(line, kChatMessagePlain);
}

void ChatConnection::OnNotice(const ChatLine& line)
{
    // Notices, like the two kinds below, keep their type: the action form is only searched for in
    // plain messages.
    QueueMessage(line, kChatMessageNotice);
}

void ChatConnection::OnUtm(const ChatLine& line)
{
    QueueMessage(line, kChatMessageUtm);
}

void ChatConnection::OnAtm(const ChatLine& line)
{
    QueueMessage(line, kChatMessageAtm);
}

// The tied events that say a user left a channel and its list changed.
void ChatConnection::RemoveUserEverywhere(const std::string& nick, int why, const std::string& reason)
{
    for (ChatChannel* channel : m_ChannelTable.All()) {
        // Remove comes first in the test, so the user leaves the list even in a channel not yet
        // entered. Only the events are held back there.
        if (!channel->Users.Remove(nick) || !channel->Entered)
            continue;
        const std::string key = channel->Name;
        const std::u16string name = ChatTextToUtf16(key);
        // The parting comes before the list update, so a handler that reads the list on the second
        // event already knows who left. The reason code is 1 from OnQuit and 3 from OnKill; OnPart
        // uses 0 and OnKick 2.
        QueueTied(kChatEventUserParted, key,
                  [key, name, n = ChatTextToUtf16(nick), why, r = ChatTextToUtf16(reason)](ChatConnection* self) {
                      if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserParted)
                          c->Handlers.UserParted(self, name.c_str(), n.c_str(), why, r.c_str(), u"",
                                                 c->Handlers.Context);
                  });
        QueueTied(kChatEventUserListUpdated, key, [key, name](ChatConnection* self) {
            if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserListUpdated)
                c->Handlers.UserListUpdated(self, name.c_str(), c->Handlers.Context);
        });
    }
}

void ChatConnection::OnJoin(const ChatLine& line)
{
    if (line.Params.size() != 1)
        return;
    const std::string& channelName = line.Params[0];
    int bits = 0;
    // The prefix of a join line may carry a mode character before the nick. It has to come off
    // before the nick is compared with the own one.
    const std::string nick = ChatRowStripModes(line.PrefixNick, &bits);
    if (nick != m_Nick) {
        ChatChannel* channel = m_ChannelTable.Find(channelName);
        if (channel == nullptr)
            return;
        ChatUser user;
        // The lengths of nick, user name and address are cut to fixed limits, so an overlong line
        // cannot make an entry grow beyond them.
        user.Nick = nick.substr(0, 127);
        user.UserName = line.PrefixUser.substr(0, 23);
        user.Address = line.PrefixHost.substr(0, 63);
        user.HasAddress = line.HasPrefixHost;
        user.ModeBits = bits;
        // A full channel takes no one new: nobody hears of a user it does not hold.
        if (!channel->Users.Add(std::move(user)) || !channel->Entered)
            return;
        const std::string key = channel->Name;
        const std::u16string name = ChatTextToUtf16(key);
        // Two events for one join: who came, with the mode bits, and then that the list changed.
        // Both find the channel again by name when they run.
        QueueTied(kChatEventUserJoined, key, [key, name, n = ChatTextToUtf16(nick), bits](ChatConnection* self) {
            if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserJoined)
                c->Handlers.UserJoined(self, name.c_str(), n.c_str(), bits, c->Handlers.Context);
        });
        QueueTied(kChatEventUserListUpdated, key, [key, name](ChatConnection* self) {
            if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserListUpdated)
                c->Handlers.UserListUpdated(self, name.c_str(), c->Handlers.Context);
        });
        return;
    }
    // From here on it is the own join. It counts only when the name is still in m_Entering and a
    // join request is waiting; after Part has taken the name out, the confirmation is ignored.
    auto entering = m_Entering.begin();
    while (entering != m_Entering.end() && !ChatNameEqual(*entering, channelName))
        ++entering;
    const ChatRequestKey key{kChatRequestJoin, channelName.c_str(), nullptr};
    const ChatPendingRequest* request = FindRequest(&key, 1);
    if (entering == m_Entering.end() || request == nullptr)
        return;
    // The channel enters the table with the handlers given to Join, but not yet as entered. The
    // request stays open, because OnNames fills the user list while it is pending and OnEndOfNames
    // reports the result.
    m_ChannelTable.Add(channelName, request->Data.ChannelHandlers);
    m_Entering.erase(entering);
    // Asks for the channel's modes. The answer goes to OnChannelModes, and until then OnMode
    // leaves the stored modes alone.
    SendFormat("MODE %s", channelName.c_str());
}

void ChatConnection::OnPart(const ChatLine& line)
{
    // The own parting needs nothing here, because Part has already taken the channel out of the
    // table.
    if (line.Params.empty() || line.PrefixNick == m_Nick)
        return;
    ChatChannel* channel = m_ChannelTable.Find(line.Params[0]);
    // As with quits, the user is removed before Entered is looked at, so the list is right whether
    // or not anyone is told. A nick the channel does not hold raises no event.
    if (channel == nullptr || !channel->Users.Remove(line.PrefixNick) || !channel->Entered)
        return;
    const std::string key = channel->Name;
    const std::u16string name = ChatTextToUtf16(key);
    // The reason is optional and reads as empty when the line has none.
    const std::string reason = line.Params.size() > 1 ? line.Params[1] : std::string();
    QueueTied(kChatEventUserParted, key,
              [key, name, n = ChatTextToUtf16(line.PrefixNick), r = ChatTextToUtf16(reason)](ChatConnection* self) {
                  if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserParted)
                      c->Handlers.UserParted(self, name.c_str(), n.c_str(), 0, r.c_str(), u"", c->Handlers.Context);
              });
    QueueTied(kChatEventUserListUpdated, key, [key, name](ChatConnection* self) {
        if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserListUpdated)
            c->Handlers.UserListUpdated(self, name.c_str(), c->Handlers.Context);
    });
}

void ChatConnection::OnKick(const ChatLine& line)
{
    // Channel and nick, with or without a reason.
    if (line.Params.size() != 2 && line.Params.size() != 3)
        return;
    ChatChannel* channel = m_ChannelTable.Find(line.Params[0]);
    if (channel == nullptr)
        return;
    const std::string& nick = line.Params[1];
    const std::string reason = line.Params.size() > 2 ? line.Params[2] : std::string();
    channel->Users.Remove(nick);
    const std::string key = channel->Name;
    const std::u16string name = ChatTextToUtf16(key);
    const std::u16string kicker = ChatTextToUtf16(line.PrefixNick);
    if (IsOwnNick(nick)) {
        // The handlers are copied before the channel is removed, since the pointer to it is of no
        // use afterwards.
        const ChatChannelHandlers handlers = channel->Handlers;
        m_ChannelTable.Remove(key);
        if (handlers.Kicked == nullptr)
            return;
        // This event is not tied to the channel: the channel is already out of the table, so a
        // look-up by name would find nothing and the kick would go unreported. It carries its own
        // copy of the handlers instead.
        ChatEvent event;
        event.Kind = kChatEventKicked;
        event.Call = [handlers, name, kicker, r = ChatTextToUtf16(reason)](ChatConnection* self) {
            handlers.Kicked(self, name.c_str(), kicker.c_str(), r.c_str(), handlers.Context);
        };
        QueueEvent(std::move(event));
        return;
    }
    // Someone else was kicked. The user is already off the list; the events follow only in an
    // entered channel.
    if (!channel->Entered)
        return;
    // Code 2 marks a kick, the one case in which the last text, the name of who did it, is filled
    // in.
    QueueTied(kChatEventUserParted, key,
              [key, name, n = ChatTextToUtf16(nick), kicker, r = ChatTextToUtf16(reason)](ChatConnection* self) {
                  if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserParted)
                      c->Handlers.UserParted(self, name.c_str(), n.c_str(), 2, r.c_str(), kicker.c_str(),
                                             c->Handlers.Context);
              });
    QueueTied(kChatEventUserListUpdated, key, [key, name](ChatConnection* self) {
        if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserListUpdated)
            c->Handlers.UserListUpdated(self, name.c_str(), c->Handlers.Context);
    });
}

void ChatConnection::OnQuit(const ChatLine& line)
{
    // A quit names no channel, so the user is taken out of each one that holds the nick.
    if (line.Params.size() == 1)
        RemoveUserEverywhere(line.PrefixNick, 1, line.Params[0]);
}

void ChatConnection::OnKill(const ChatLine& line)
{
    // Here the user is the first parameter and not the sender of the line, who is the one that did
    // it.
    if (line.Params.size() == 2)
        RemoveUserEverywhere(line.Params[0], 3, line.Params[1]);
}

void ChatConnection::OnNick(const ChatLine& line)
{
    if (line.Params.size() != 1 || line.Params[0].empty())
        return;
    const std::string oldNick = line.PrefixNick;
    // The new nick is cut to the same 127 characters as in OnJoin and OnNames, so later look-ups
    // meet the same text.
    const std::string newNick = line.Params[0].substr(0, 127);
    // The own nick is updated first. IsOwnNick compares against it, and the own messages that
    // SayToChannel reports carry it as the sender.
    if (IsOwnNick(oldNick))
        m_Nick = newNick.substr(0, kNickSize - 1);
    for (ChatChannel* channel : m_ChannelTable.All()) {
        const ChatUser* found = channel->Users.Find(oldNick);
        if (found == nullptr)
            continue;
        // A full copy is made because the pointer leads into the table and the entry is removed
        // next. User name, address and mode bits go over to the new nick.
        ChatUser renamed = *found;
        renamed.Nick = newNick;
        // The entry is taken out and put back, not renamed in place, so the table files the user
        // under the new nick. Removing first also means that a full channel has room for it.
        channel->Users.Remove(oldNick);
        channel->Users.Add(std::move(renamed));
        if (!channel->Entered)
            continue;
        const std::string key = channel->Name;
        QueueTied(kChatEventUserChangedNick, key,
                  [key, name = ChatTextToUtf16(key), o = ChatTextToUtf16(oldNick),
                   n = ChatTextToUtf16(newNick)](ChatConnection* self) {
                      if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserChangedNick)
                          c->Handlers.UserChangedNick(self, name.c_str(), o.c_str(), n.c_str(), c->Handlers.Context);
                  });
    }
}

namespace {
std::function<void(ChatConnection*)> ChatRowTopicCall(const ChatChannelTable* table, const std::string& key,
                                                      const std::string& topic)
{
    // The channel is looked up when the event runs; a topic for one that is not in the table then
    // calls nobody. The table belongs to the connection that queued the event, so the call must
    // run while that connection exists.
    return [table, key, name = ChatTextToUtf16(key), t = ChatTextToUtf16(topic)](ChatConnection* self) {
        if (const ChatChannel* c = table->Find(key); c && c->Handlers.TopicChanged)
            c->Handlers.TopicChanged(self, name.c_str(), t.c_str(), c->Handlers.Context);
    };
}
} // namespace

void ChatConnection::OnTopic(const ChatLine& line)
{
    // The change itself has channel and topic. The two numeric replies below start with the own
    // nick, so their channel is found one place further on.
    if (line.Params.size() == 2)
        QueueTied(kChatEventTopicChanged, line.Params[0],
                  ChatRowTopicCall(&m_ChannelTable, line.Params[0], line.Params[1]));
}

void ChatConnection::OnTopicReply(const ChatLine& line)
{
    if (line.Params.size() == 3)
        QueueTied(kChatEventTopicChanged, line.Params[1],
                  ChatRowTopicCall(&m_ChannelTable, line.Params[1], line.Params[2]));
}

void ChatConnection::OnNoTopic(const ChatLine& line)
{
    // A channel without a topic is reported as one whose topic is empty, so the handler needs no
    // separate case.
    if (line.Params.size() >= 2)
        QueueTied(kChatEventTopicChanged, line.Params[1], ChatRowTopicCall(&m_ChannelTable, line.Params[1], ""));
}

void ChatConnection::OnMode(const ChatLine& line)
{
    if (line.Params.size() < 2)
        return;
    ChatChannel* channel = m_ChannelTable.Find(line.Params[0]);
    if (channel == nullptr)
        return;
    // The first two parameters are the channel and the mode letters; the rest are the arguments
    // that ChatReadModes deals out to the letters.
    const std::vector<std::string> arguments(line.Params.begin() + 2, line.Params.end());
    const std::vector<ChatModeChange> changes = ChatReadModes(line.Params[1], arguments);
    const std::string key = channel->Name;
    for (const ChatModeChange& change : changes) {
        // Only operator and voice changes with a nick concern a user. The other letters are left
        // for the channel modes at the end.
        if ((change.Letter != 'o' && change.Letter != 'v') || !change.HasArgument)
            continue;
        ChatUser* user = channel->Users.Find(change.Argument);
        if (user == nullptr)
            continue;
        const int32_t bit = change.Letter == 'o' ? kChatUserOperator : kChatUserVoice;
        // Only the one bit changes: "+v" for an operator leaves the operator bit set, and a later
        // "-v" takes away the voice alone.
        user->ModeBits = change.Set ? (user->ModeBits | bit) : (user->ModeBits & ~bit);
        // The event carries the bits as they stand after this change. A line with "+o" and "+v"
        // for the same nick gives two events, the first without the new voice bit.
        QueueTied(kChatEventUserModeChanged, key,
                  [key, name = ChatTextToUtf16(key), n = ChatTextToUtf16(user->Nick),
                   bits = user->ModeBits](ChatConnection* self) {
                      if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.UserModeChanged)
                          c->Handlers.UserModeChanged(self, name.c_str(), n.c_str(), bits, c->Handlers.Context);
                  });
    }
    // Before the full modes have been read there is nothing to apply a change to. OnChannelModes
    // then starts from empty modes and sets them all.
    if (channel->ModesKnown)
        ChatApplyModes(&channel->Modes, changes);
}

void ChatConnection::OnInvite(const ChatLine& line)
{
    if (line.Params.size() != 2 || m_Global.Invited == nullptr)
        return;
    // The invitation is for a channel the player is usually not in, so the event goes to the
    // global handler and is tied to no channel.
    ChatEvent event;
    event.Kind = kChatEventInvited;
    event.Call = [channel = ChatTextToUtf16(line.Params[1]),
                  inviter = ChatTextToUtf16(line.PrefixNick)](ChatConnection* self) {
        self->m_Global.Invited(self, channel.c_str(), inviter.c_str(), self->m_Global.Context);
    };
    QueueEvent(std::move(event));
}

void ChatConnection::OnChannelModes(const ChatLine& line)
{
    if (line.Params.size() < 3)
        return;
    // The own nick comes first in this reply, then the channel, the letters and their arguments.
    ChatChannel* channel = m_ChannelTable.Find(line.Params[1]);
    // Only the first reply counts, the answer to the MODE line sent by OnJoin. Later changes reach
    // the stored modes through OnMode.
    if (channel == nullptr || channel->ModesKnown)
        return;
    const std::vector<std::string> arguments(line.Params.begin() + 3, line.Params.end());
    // Built from a fresh object, so a mode that the reply does not name has its default value.
    ChatChannelModes modes;
    ChatApplyModes(&modes, ChatReadModes(line.Params[2], arguments));
    channel->Modes = modes;
    channel->ModesKnown = true;
    const std::string key = channel->Name;
    // The event holds its own copy of the modes, and the handler gets a pointer to that copy,
    // valid during the call.
    QueueTied(kChatEventChannelModeChanged, key, [key, name = ChatTextToUtf16(key), modes](ChatConnection* self) {
        if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.ChannelModeChanged)
            c->Handlers.ChannelModeChanged(self, name.c_str(), &modes, c->Handlers.Context);
    });
}

void ChatConnection::OnNames(const ChatLine& line)
{
    if (line.Params.size() != 4)
        return;
    const std::string& channelName = line.Params[2];
    std::vector<std::string> names;
    const std::string& list = line.Params[3];
    // Splits at spaces and skips empty pieces. "@ann bob" gives "@ann" from 0 to 4 and "bob" from
    // 5 to 8; the start then moves to 9, past the end. The last name has no space after it, which
    // is why the end is held to the list's size.
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find(' ', at), list.size());
        if (end > at)
            names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    const ChatRequestKey joinKey{kChatRequestJoin, channelName.c_str(), nullptr};
    // The names go into the channel's own list only while its join is pending, and only once
    // OnJoin has put the channel in the table. A long list comes in several lines, and each adds
    // to it.
    if (FindRequest(&joinKey, 1) != nullptr) {
        if (ChatChannel* channel = m_ChannelTable.Find(channelName)) {
            for (const std::string& entry : names) {
                ChatUser user;
                user.Nick = ChatRowStripModes(entry, &user.ModeBits).substr(0, 127);
                // A lone mode character leaves no nick and is skipped. What Add returns is not
                // needed, because no event is raised for names already there on entering.
                if (!user.Nick.empty())
                    (void)channel->Users.Add(std::move(user));
            }
        }
    }
    // The same line may also serve a waiting ListUsers. Its names are collected in the request and
    // not in the table, as the channel need not be one the player is in.
    const ChatRequestKey listKey{kChatRequestListUsers, channelName.c_str(), nullptr};
    if (ChatPendingRequest* request = FindRequest(&listKey, 1)) {
        for (const std::string& entry : names) {
            if (request->Data.Nicks.size() >= ChatUserTable::kMaxUsers)
                break; // a list as long as a full channel is all that is collected
            int bits = 0;
            request->Data.Nicks.push_back(ChatRowStripModes(entry, &bits));
            // Pushed together with the nick, so the two lists stay the same length; the handler
            // gets them as parallel arrays with one count.
            request->Data.ModeBits.push_back(bits);
        }
    }
}

void ChatConnection::OnEndOfNames(const ChatLine& line)
{
    if (line.Params.size() != 3)
        return;
    const std::string& channelName = line.Params[1];
    // The server closes a list that was asked for without a channel with "*", which cannot belong
    // to a join.
    const bool none = channelName == "*";
    if (!none) {
        const ChatRequestKey joinKey{kChatRequestJoin, channelName.c_str(), nullptr};
        if (ChatPendingRequest* request = FindRequest(&joinKey, 1)) {
            // Data and id are copied because the request is removed or completed below, and the
            // pointer must not be used after that.
            const ChatRequestData data = request->Data;
            const int32_t id = request->Id;
            // With nobody to tell, the channel counts as entered at once. Otherwise that waits for
            // the event, so the handler hears the enter result before any news of users.
            if (data.EnterResult == nullptr) {
                if (ChatChannel* channel = m_ChannelTable.Find(channelName))
                    channel->Entered = true;
                RemoveRequest(id);
            } else {
                ChatEvent event;
                event.Kind = kChatEventEnterResult;
                // Until this runs, OnJoin, OnPart and the others still keep the user list up to
                // date but queue nothing about it.
                event.Call = [handler = data.EnterResult, context = data.Context, key = channelName,
                              name = ChatTextToUtf16(channelName)](ChatConnection* self) {
                    // The channel counts as entered from its enter result on.
                    if (ChatChannel* c = self->m_ChannelTable.Find(key))
                        c->Entered = true;
                    handler(self, 1, kChatEnterOk, name.c_str(), context);
                };
                // The result is sent even if the channel has left the table in the meantime; only
                // the entered mark depends on finding it.
                CompleteRequest(id, std::move(event));
            }
        }
    }
    // ListUsers files a request without a channel under a null name, so "*" has to be turned back
    // into null here to match it.
    const ChatRequestKey listKey{kChatRequestListUsers, none ? nullptr : channelName.c_str(), nullptr};
    if (ChatPendingRequest* request = FindRequest(&listKey, 1)) {
        const ChatRequestData data = request->Data;
        ChatEvent event;
        event.Kind = kChatEventUserList;
        // Carries a copy of everything collected by OnNames, since the request ends with this
        // call. The pointer array is built only when the event runs and lasts for that one handler
        // call.
        event.Call = [data, name = ChatTextToUtf16(none ? std::string() : channelName)](ChatConnection* self) {
            if (data.UserList == nullptr)
                return;
            const ChatRowTexts nicks(data.Nicks);
            data.UserList(self, 1, name.c_str(), int(data.Nicks.size()), nicks.Pointers.data(), data.ModeBits.data(),
                          data.Context);
        };
        CompleteRequest(request->Id, std::move(event));
    }
}

void ChatConnection::OnWhoReply(const ChatLine& line)
{
    if (line.Params.size() != 8)
        return;
    // The nick is the sixth of eight parameters; user name and host are the third and fourth.
    const std::string& nick = line.Params[5];
    const std::string userName = line.Params[2].substr(0, 23);
    const std::string address = line.Params[3].substr(0, 63);
    // The address is stored in every channel that holds the nick, whether or not anyone asked.
    // CachedUser can then answer the next QueryUser without a line to the server.
    for (ChatChannel* channel : m_ChannelTable.All()) {
        if (ChatUser* user = channel->Users.Find(nick)) {
            user->UserName = userName;
            user->Address = address;
            user->HasAddress = true;
        }
    }
    const ChatRequestKey key{kChatRequestQueryUser, nick.c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    // Only the first reply to a query is reported. Further lines for the same nick still refresh
    // the tables above.
    if (request == nullptr || request->Data.Answered)
        return;
    // Marked even without a handler, because OnEndOfWho goes by this flag to tell an answered
    // query from a failed one.
    request->Data.Answered = true;
    if (request->Data.UserInfo == nullptr)
        return;
    ChatEvent event;
    event.Kind = kChatEventUserInfo;
    // The event is given the request's id by hand and queued directly: the request stays open
    // until the closing line, which would otherwise find nothing to remove.
    event.RequestId = request->Id;
    event.Call = [handler = request->Data.UserInfo, context = request->Data.Context, n = ChatTextToUtf16(nick),
                  u = ChatTextToUtf16(userName), a = ChatTextToUtf16(address)](ChatConnection* self) {
        handler(self, 1, n.c_str(), u.c_str(), a.c_str(), context);
    };
    QueueEvent(std::move(event));
}

void ChatConnection::OnEndOfWho(const ChatLine& line)
{
    if (line.Params.size() != 3)
        return;
    const ChatRequestKey key{kChatRequestQueryUser, line.Params[1].c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    if (request == nullptr)
        return;
    // An answered request goes quietly, as its result is already queued. An unanswered one fails,
    // and its handler gets 0 and empty texts for a nick the server does not know.
    if (request->Data.Answered)
        RemoveRequest(request->Id);
    else
        FailRequest(request->Id);
}

void ChatConnection::FailJoin(const std::string& channel, int code)
{
    const ChatRequestKey key{kChatRequestJoin, channel.c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    if (request == nullptr)
        return;
    // The name must leave m_Entering along with the request; if it stayed, a later Part would take
    // the channel for one still being entered.
    for (auto it = m_Entering.begin(); it != m_Entering.end(); ++it) {
        if (ChatNameEqual(*it, channel)) {
            m_Entering.erase(it);
            break;
        }
    }
    // Copied so that the event does not depend on the request, which ends below.
    const ChatRequestData data = request->Data;
    ChatEvent event;
    event.Kind = kChatEventEnterResult;
    event.Call = [data, code, name = ChatTextToUtf16(channel)](ChatConnection* self) {
        // The handler is tested when the event runs, so the request is completed, and a blocking
        // Join released, even when no handler was given.
        if (data.EnterResult != nullptr)
            data.EnterResult(self, 0, code, name.c_str(), data.Context);
    };
    CompleteRequest(request->Id, std::move(event));
}

void ChatConnection::OnJoinRefused(const ChatLine& line)
{
    if (line.Params.size() != 3)
        return;
    // Ties the numeric refusals to the codes that the join handler gets.
    static const struct
    {
        const char* Command;
        int Code;
    } kCodes[] = {{"403", kChatEnterNoSuchChannel}, {"405", kChatEnterTooManyChannels}, {"471", kChatEnterFull},
                  {"473", kChatEnterInviteOnly},    {"474", kChatEnterBanned},          {"475", kChatEnterBadPassword},
                  {"476", kChatEnterBadMask}};
    const std::string& channel = line.Params[1];
    for (const auto& row : kCodes) {
        if (line.Command != row.Command)
            continue;
        const ChatRequestKey key{kChatRequestJoin, channel.c_str(), nullptr};
        // A waiting join takes the reply first; only without one is it tried on a key request.
        if (FindRequest(&key, 1) != nullptr) {
            FailJoin(channel, row.Code);
            return;
        }
        // "No such channel" can also answer a GETKEY for a channel. The other refusals concern
        // joins only and end here.
        if (row.Code != kChatEnterNoSuchChannel)
            return;
        for (const ChatPendingRequest& request : m_Requests) {
            // Requests for a single user have an empty channel and are passed over, so only those
            // that QueryGlobalKeys filed for a channel can match.
            if (request.Kind == kChatRequestGlobalKeys && !request.Data.Channel.empty() &&
                ChatNameEqual(request.Data.Channel, channel)) {
                // The loop is left straight after this call, as it must not go on over the list
                // once a request in it has been failed.
                FailRequest(request.Id);
                return;
            }
        }
        return;
    }
}

void ChatConnection::ReadRequestedValues(std::string_view* values, const std::vector<std::string>& keys,
                                         std::vector<std::string>* out, bool)
{
    // Adds exactly one value for each key, in the order of the keys, so both lists have the same
    // length. For three keys and a line with two values the third is empty. The view is moved on
    // past what was read, which leaves the rest for AppendBroadcastPairs.
    for (size_t k = 0; k < keys.size(); ++k) {
        std::string value;
        (void)ChatReadValue(values, &value); // an absent value reads as empty
        out->push_back(std::move(value));
    }
}

void ChatConnection::AppendBroadcastPairs(std::string_view values, ChatRequestData* data,
                                          std::vector<std::string>* keys, std::vector<std::string>* out)
{
    std::string key;
    std::string value;
    // What is left is read as name, value, name, value. The value is cleared first, so a last name
    // without one gets an empty text and not the value before it.
    while (ChatReadValue(&values, &key)) {
        value.clear();
        (void)ChatReadValue(&values, &value);
        // The names join the request's list, which answers after answers could grow without end.
        if (data->Keys.size() >= kMaxRequestKeys)
            return;
        keys->push_back(key);
        out->push_back(value);
        data->Keys.push_back(key);
    }
}

void ChatConnection::RaiseBroadcastKeys(const std::string& channelName, const char* nick, std::string_view values)
{
    const ChatChannel* channel = m_ChannelTable.Find(channelName);
    if (channel == nullptr || channel->Handlers.BroadcastKeyChanged == nullptr)
        return;
    const std::string key = channel->Name;
    // A null nick means a key of the channel itself. The event stores the nick as a string, which
    // cannot be null, so this flag brings the difference through to the handler.
    const bool hasNick = nick != nullptr;
    // One event for each pair, since the handler takes a single key and value.
    for (const auto& pair : ChatBroadcastPairs(values)) {
        QueueTied(kChatEventBroadcastKey, key,
                  [key, name = ChatTextToUtf16(key), n = ChatTextToUtf16(hasNick ? nick : ""), hasNick,
                   k = ChatTextToUtf16(pair.first), v = ChatTextToUtf16(pair.second)](ChatConnection* self) {
                      if (const ChatChannel* c = self->m_ChannelTable.Find(key); c && c->Handlers.BroadcastKeyChanged)
                          c->Handlers.BroadcastKeyChanged(self, name.c_str(), hasNick ? n.c_str() : nullptr, k.c_str(),
                                                          v.c_str(), c->Handlers.Context);
                  });
    }
}

namespace {
ChatEvent ChatRowGlobalKeysEvent(const ChatRequestData& data, const std::string& nick,
                                 const std::vector<std::string>& keys, const std::vector<std::string>& values)
{
    ChatEvent event;
    event.Kind = kChatEventGlobalKeys;
    // The event owns copies of the request's data, the keys and the values, so it can run after
    // the request has ended. OnGlobalKeysEnd uses the same form with no nick and no keys, which
    // tells the handler that the list is complete.
    event.Call = [data, n = ChatTextToUtf16(nick), keys, values](ChatConnection* self) {
        if (data.GlobalKeys == nullptr)
            return;
        const ChatRowTexts k(keys);
        const ChatRowTexts v(values);
        data.GlobalKeys(self, 1, n.c_str(), int(keys.size()), k.Pointers.data(), v.Pointers.data(), data.Context);
    };
    return event;
}

ChatEvent ChatRowChannelKeysEvent(const ChatRequestData& data, const std::string& nick,
                                  const std::vector<std::string>& keys, const std::vector<std::string>& values)
{
    ChatEvent event;
    event.Kind = kChatEventChannelKeys;
    // The channel name is the one given to QueryChannelKeys, not the one in the reply, so the
    // handler sees its own spelling.
    event.Call = [data, c = ChatTextToUtf16(data.Channel), n = ChatTextToUtf16(nick), keys,
                  values](ChatConnection* self) {
        if (data.ChannelKeys == nullptr)
            return;
        const ChatRowTexts k(keys);
        const ChatRowTexts v(values);
        data.ChannelKeys(self, 1, c.c_str(), n.c_str(), int(keys.size()), k.Pointers.data(), v.Pointers.data(),
                         data.Context);
    };
    return event;
}
} // namespace

void ChatConnection::OnGlobalKeys(const ChatLine& line)
{
    if (line.Params.size() != 4)
        return;
    // The parameters are the own nick, the user, the query id and the values. The id leads back to
    // the request and its key names, which the line does not repeat.
    const ChatRequestKey key{kChatRequestGlobalKeys, line.Params[2].c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    if (request == nullptr)
        return;
    std::string_view values = line.Params[3];
    std::vector<std::string> read;
    ReadRequestedValues(&values, request->Data.Keys, &read, true);
    ChatEvent event = ChatRowGlobalKeysEvent(request->Data, line.Params[1], request->Data.Keys, read);
    // A query for a channel gets a line for each user, so the request stays open and the event is
    // given its id by hand. A query for one user is finished with this answer.
    if (!request->Data.Channel.empty()) {
        event.RequestId = request->Id;
        QueueEvent(std::move(event));
    } else {
        CompleteRequest(request->Id, std::move(event));
    }
}

void ChatConnection::OnGlobalKeysEnd(const ChatLine& line)
{
    if (line.Params.size() != 4)
        return;
    const ChatRequestKey key{kChatRequestGlobalKeys, line.Params[2].c_str(), nullptr};
    // Only a request still open is found here. A query for a single user was completed by its
    // answer, so its closing line does nothing.
    if (ChatPendingRequest* request = FindRequest(&key, 1))
        CompleteRequest(request->Id, ChatRowGlobalKeysEvent(request->Data, std::string(), {}, {}));
}

void ChatConnection::OnUserKeys(const ChatLine& line)
{
    if (line.Params.size() != 5)
        return;
    // "BCAST" in place of a query id means that nobody asked: the server is announcing changed
    // keys, which go to the channel's handler and not to a request.
    if (line.Params[3] == "BCAST") {
        RaiseBroadcastKeys(line.Params[1], line.Params[2].c_str(), line.Params[4]);
        return;
    }
    const ChatRequestKey key{kChatRequestUserKeys, line.Params[3].c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    if (request == nullptr)
        return;
    std::string_view values = line.Params[4];
    // A copy, because broadcast names may be added to it for this answer and it then goes to the
    // handler next to the values.
    std::vector<std::string> keys = request->Data.Keys;
    std::vector<std::string> read;
    ReadRequestedValues(&values, keys, &read, false);
    // This has to follow the read above: the view now stands after the listed keys' values, where
    // the pairs begin.
    if (request->Data.BroadcastKeys)
        AppendBroadcastPairs(values, &request->Data, &keys, &read);
    ChatEvent event = ChatRowChannelKeysEvent(request->Data, line.Params[2], keys, read);
    // With "*" as the nick more users may follow, so the request is kept. For one user it ends
    // here.
    if (request->Data.AllUsers) {
        event.RequestId = request->Id;
        QueueEvent(std::move(event));
    } else {
        CompleteRequest(request->Id, std::move(event));
    }
}

void ChatConnection::OnUserKeysEnd(const ChatLine& line)
{
    if (line.Params.size() != 4)
        return;
    const ChatRequestKey key{kChatRequestUserKeys, line.Params[2].c_str(), nullptr};
    // Closes a query for all users with an empty nick and a count of 0, the sign for the handler
    // that no more answers come.
    if (ChatPendingRequest* request = FindRequest(&key, 1))
        CompleteRequest(request->Id, ChatRowChannelKeysEvent(request->Data, std::string(), {}, {}));
}

void ChatConnection::OnChannelKeys(const ChatLine& line)
{
    if (line.Params.size() != 4)
        return;
    // An announcement for the channel itself has no user, so a null nick is passed on.
    if (line.Params[2] == "BCAST") {
        RaiseBroadcastKeys(line.Params[1], nullptr, line.Params[3]);
        return;
    }
    const ChatRequestKey key{kChatRequestChannelKeys, line.Params[2].c_str(), nullptr};
    ChatPendingRequest* request = FindRequest(&key, 1);
    if (request == nullptr)
        return;
    std::string_view values = line.Params[3];
    std::vector<std::string> keys = request->Data.Keys;
    std::vector<std::string> read;
    // No listed keys and no "b_*" means that every key was asked for with "*". The names are then
    // in the answer too, and all of it is read as pairs.
    if (keys.empty() && !request->Data.BroadcastKeys) {
        AppendBroadcastPairs(values, &request->Data, &keys, &read);
    } else {
        // For listed keys the line has only values, matched by position; pairs follow only if
        // broadcast keys were asked for.
        ReadRequestedValues(&values, keys, &read, false);
        if (request->Data.BroadcastKeys)
            AppendBroadcastPairs(values, &request->Data, &keys, &read);
    }
    // A channel has one set of keys and so one answer, which ends the request without a separate
    // closing line.
    CompleteRequest(request->Id, ChatRowChannelKeysEvent(request->Data, std::string(), keys, read));
}

// Takes a line and does nothing with it, so a command given this handler has no effect on the
// connection.
void ChatConnection::OnUnused(const ChatLine&) {}
