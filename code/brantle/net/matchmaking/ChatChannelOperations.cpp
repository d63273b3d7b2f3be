// The chat connection's channel operations: joining and leaving, messages, topic and modes, user
// lists and look-ups, and the key requests. Each does nothing unless the connection is connected.
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/ChatKeyValues.h"
#include "code/brantle/net/matchmaking/ChatText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
bool ChatOperationEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

const char* ChatOperationText(const char* text)
{
    return text != nullptr ? text : "";
}

// The UTF-16 copies of a list of texts and the pointer array handlers take.
struct ChatOperationTexts
{
    // Owns the characters that Pointers refers to, so the object has to live as long as the
    // handler call that is given the pointers.
    std::vector<std::u16string> Texts;
    std::vector<const char16_t*> Pointers;
    explicit ChatOperationTexts(const std::vector<std::string>& texts)
    {
        Texts.reserve(texts.size());
        for (const std::string& t : texts)
            Texts.push_back(ChatTextToUtf16(t));
        // The pointers are taken in a second pass, when no more texts are added: a vector that
        // grows moves its strings, and a short string's characters move with it.
        for (const std::u16string& t : Texts)
            Pointers.push_back(t.c_str());
    }
};

constexpr size_t kChatKeyLineSize = 512;
} // namespace

std::string ChatConnection::NextQueryId()
{
    // Shared by all connections. The ids run "000", "001" up to "999" and then start again, so an
    // id is unique only among the last thousand queries. Being digits, they cannot be mistaken for
    // the "BCAST" that stands in the same place of a key line.
    static int sQueryCounter = 0;
    char id[8];
    std::snprintf(id, sizeof(id), "%03d", sQueryCounter);
    sQueryCounter = (sQueryCounter + 1) % 1000;
    return id;
}

int32_t ChatConnection::Join(const char* channel, const char* password, const ChatChannelHandlers& handlers,
                             ChatEnterResultHandler result, void* context, bool blocking)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel))
        return 0;
    // A null password is sent as an empty text, which leaves only a trailing space after the
    // channel name.
    SendFormat("JOIN %s %s", channel, ChatOperationText(password));
    ChatRequestData data;
    // The handlers wait in the request until the server confirms the join; OnJoin then moves them
    // into the channel table. Until that happens the channel is known only by its entry in
    // m_Entering.
    data.ChannelHandlers = handlers;
    data.Password = ChatTextBounded(password, 32);
    data.EnterResult = result;
    data.Context = context;
    const int32_t id = AddRequest(kChatRequestJoin, channel, nullptr, std::move(data));
    // A second join of the same channel adds no second entry, so a single erase in OnJoin,
    // FailJoin or Part clears the name.
    bool listed = false;
    for (const std::string& name : m_Entering)
        listed = listed || ChatNameEqual(name, channel);
    if (!listed)
        m_Entering.emplace_back(ChatTextBounded(channel, 257));
    if (blocking)
        WaitForRequest(id);
    return id;
}

void ChatConnection::Part(const char* channel, const char* reason)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel))
        return;
    SendFormat("PART %s :%s", channel, ChatOperationText(reason));
    // A channel still being entered is not in the table yet. Dropping its name here makes OnJoin
    // ignore a confirmation that arrives later, so the channel is not added after the caller has
    // left it.
    for (auto it = m_Entering.begin(); it != m_Entering.end(); ++it) {
        if (ChatNameEqual(*it, channel)) {
            m_Entering.erase(it);
            return;
        }
    }
    // The table entry goes at once, without waiting for the server. Events already queued for the
    // channel look it up again by name when they run, and then find nothing to call.
    m_ChannelTable.Remove(channel);
}

namespace {
bool ChatOperationSay(ChatConnection* connection, const char* target, const char* text, int type)
{
    switch (type) {
    case kChatMessagePlain:
        return connection->SendFormat("PRIVMSG %s :%s", target, text);
    // An action travels as an ordinary message framed by two \001 bytes, the form QueueMessage
    // takes apart on the receiving side.
    case kChatMessageAction:
        return connection->SendFormat("PRIVMSG %s :\001ACTION %s\001", target, text);
    case kChatMessageNotice:
        return connection->SendFormat("NOTICE %s :%s", target, text);
    case kChatMessageUtm:
        return connection->SendFormat("UTM %s :%s", target, text);
    case kChatMessageAtm:
        return connection->SendFormat("ATM %s :%s", target, text);
    default:
        return false;
    }
}
} // namespace

void ChatConnection::SayToChannel(const char* channel, const char* text, int type)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel) || ChatOperationEmpty(text) || type < kChatMessagePlain ||
        type > kChatMessageAtm)
        return;
    // Sent whether or not the channel is in the table; only the local copy of the message below
    // depends on that.
    ChatOperationSay(this, channel, text, type);
    const ChatChannel* known = m_ChannelTable.Find(channel);
    if (known == nullptr || known->Handlers.ChannelMessage == nullptr)
        return;
    // The server does not echo the own messages.
    QueueTied(kChatEventChannelMessage, known->Name,
              [name = ChatTextToUtf16(known->Name), sender = ChatTextToUtf16(m_Nick), body = ChatTextToUtf16(text),
               type, key = known->Name](ChatConnection* self) {
                  // The channel is looked up again when the event runs, because it may have been
                  // left in the meantime. The texts are captured as copies, so the caller's
                  // buffers need not last that long.
                  if (const ChatChannel* c = self->m_ChannelTable.Find(key))
                      c->Handlers.ChannelMessage(self, name.c_str(), sender.c_str(), body.c_str(), type,
                                                 c->Handlers.Context);
              });
}

void ChatConnection::SayToUser(const char* nick, const char* text, int type)
{
    if (m_Connected == 0 || ChatOperationEmpty(nick) || ChatOperationEmpty(text))
        return;
    ChatOperationSay(this, nick, text, type);
}

void ChatConnection::SetTopic(const char* channel, const char* topic)
{
    if (m_Connected != 0 && !ChatOperationEmpty(channel))
        SendFormat("TOPIC %s :%s", channel, ChatOperationText(topic));
}

void ChatConnection::SetPassword(const char* channel, bool enable, const char* password)
{
    // Gives "MODE #room +k abc" to set a password and "MODE #room -k abc" to take it away; the
    // password is sent in both cases.
    if (m_Connected != 0 && !ChatOperationEmpty(channel))
        SendFormat("MODE %s %ck %s", channel, enable ? '+' : '-', ChatOperationText(password));
}

void ChatConnection::SetLimit(const char* channel, int limit)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel))
        return;
    // A limit of 0 stands for no limit and removes the mode, which is sent without a number.
    if (limit != 0)
        SendFormat("MODE %s +l %d", channel, limit);
    else
        SendFormat("MODE %s -l", channel);
}

int32_t ChatConnection::ListUsers(const char* channel, ChatUserListHandler result, void* context, bool blocking)
{
    if (m_Connected == 0)
        return 0;
    if (!ChatOperationEmpty(channel)) {
        // A channel in the table is answered from its own user list: the handler runs before this
        // method returns, nothing is sent, and the result is 0 because there is no request to wait
        // for.
        if (const ChatChannel* known = m_ChannelTable.Find(channel)) {
            std::vector<std::string> nicks;
            std::vector<int> bits;
            for (const ChatUser* user : known->Users.All()) {
                nicks.push_back(user->Nick);
                bits.push_back(user->ModeBits);
            }
            if (result != nullptr) {
                // The converted nicks and the pointer array live only in this block, so the
                // handler must copy what it wants to keep.
                const ChatOperationTexts texts(nicks);
                result(this, 1, ChatTextToUtf16(known->Name).c_str(), int(nicks.size()), texts.Pointers.data(),
                       bits.data(), context);
            }
            return 0;
        }
    }
    SendFormat("NAMES %s", ChatOperationText(channel));
    ChatRequestData data;
    data.UserList = result;
    data.Context = context;
    // A list without a channel is filed under a null name. OnEndOfNames turns the "*" of the
    // closing line back into null to find it.
    const int32_t id =
        AddRequest(kChatRequestListUsers, ChatOperationEmpty(channel) ? nullptr : channel, nullptr, std::move(data));
    if (blocking)
        WaitForRequest(id);
    return id;
}

bool ChatConnection::CachedUser(const char* nick, std::string* userName, std::string* address)
{
    if (ChatOperationEmpty(nick))
        return false;
    // The first channel that holds the nick with a known address decides. Addresses come from join
    // lines and who replies; a user known only from a name list has none and is passed over.
    for (ChatChannel* channel : m_ChannelTable.All()) {
        const ChatUser* user = channel->Users.Find(nick);
        if (user != nullptr && user->HasAddress) {
            if (userName != nullptr)
                *userName = user->UserName;
            if (address != nullptr)
                *address = user->Address;
            return true;
        }
    }
    return false;
}

int32_t ChatConnection::QueryUser(const char* nick, ChatUserInfoHandler result, void* context, bool blocking)
{
    if (m_Connected == 0 || ChatOperationEmpty(nick))
        return 0;
    std::string userName;
    std::string address;
    if (CachedUser(nick, &userName, &address)) {
        // The cached answer takes a number from the same sequence as real requests, so the caller
        // gets a usable id. After 2147483647 the sequence goes back to 1, as 0 means that nothing
        // was started.
        const int32_t id = m_NextRequestId;
        m_NextRequestId = m_NextRequestId >= 2147483647 ? 1 : m_NextRequestId + 1;
        ChatEvent event;
        event.Kind = kChatEventUserInfo;
        event.RequestId = id;
        event.Call = [result, context, n = ChatTextToUtf16(nick), u = ChatTextToUtf16(userName),
                      a = ChatTextToUtf16(address)](ChatConnection* self) {
            if (result != nullptr)
                result(self, 1, n.c_str(), u.c_str(), a.c_str(), context);
        };
        // Queued rather than called here, so the handler is not run from inside the caller's own
        // call, just as with an answer from the server.
        QueueEvent(std::move(event));
        if (blocking)
            WaitForRequest(id);
        return id;
    }
    ChatRequestData data;
    data.UserInfo = result;
    data.Context = context;
    const int32_t id = AddRequest(kChatRequestQueryUser, nick, nullptr, std::move(data));
    if (id == 0)
        return 0;
    // This relies on AddRequest having put the new request last, so nothing may add another one in
    // between. The zero check above comes first because without a new request the last entry would
    // be someone else's.
    m_Requests.back().Unsent = true;
    m_UnsentWho.push_back(id);
    // Sends the query at once when the pace allows it; otherwise the id stays in m_UnsentWho until
    // a later call.
    SendPacedWho();
    if (blocking)
        WaitForRequest(id);
    return id;
}

void ChatConnection::SendPacedWho()
{
    const int64_t now = Now();
    // Time not used for queries builds up a burst, never more.
    if (m_NextWhoTime < now - kWhoBurst * kWhoSpacingMs)
        m_NextWhoTime = now - kWhoBurst * kWhoSpacingMs;
    // Each query moves m_NextWhoTime on by one spacing. With a burst of 3 and a spacing of 1000
    // ms, say, an idle connection at time 10000 starts from 7000; three queries take it to 8000,
    // 9000 and 10000, and a fourth has to wait until 11000.
    while (!m_UnsentWho.empty() && m_NextWhoTime + kWhoSpacingMs <= now) {
        const int32_t id = m_UnsentWho.front();
        m_UnsentWho.pop_front();
        auto request = std::find_if(m_Requests.begin(), m_Requests.end(),
                                    [id](const ChatPendingRequest& r) { return r.Id == id; });
        // A request that is gone is skipped before the time is moved on, so it uses up no part of
        // the pace.
        if (request == m_Requests.end())
            continue; // failed or closed since
        request->Unsent = false;
        request->Expiry = now + kRequestLifeMs; // its minute starts when it is asked
        SendFormat("WHO %s", request->Name.c_str());
        m_NextWhoTime += kWhoSpacingMs;
    }
}

int32_t ChatConnection::QueryGlobalKeys(const char* target, int count, const char* const* keys,
                                        ChatGlobalKeysHandler result, void* context, bool blocking)
{
    if (m_Connected == 0 || count < 0 || (count > 0 && keys == nullptr))
        return 0;
    // No target means the own keys, asked for under the current nick.
    const std::string who = ChatOperationEmpty(target) ? m_Nick : std::string(target);
    const std::string queryId = NextQueryId();
    std::string line = "GETKEY " + who + " " + queryId + " 0 :";
    ChatRequestData data;
    for (int k = 0; k < count; ++k) {
        // An empty key is left out of both the line and the request's list. The answer carries
        // values without names, so the two have to keep the same order and length.
        if (ChatOperationEmpty(keys[k]))
            continue;
        line += "\\" + ChatKeyListName(keys[k]);
        data.Keys.emplace_back(keys[k]);
    }
    // A channel as target is answered by one line for each user. The stored name tells
    // OnGlobalKeys to keep the request open, and lets OnJoinRefused fail it when there is no such
    // channel.
    if (who[0] == '#')
        data.Channel = who;
    data.GlobalKeys = result;
    data.Context = context;
    const int32_t id = AddRequest(kChatRequestGlobalKeys, queryId.c_str(), nullptr, std::move(data));
    // A list that does not fit one line is not sent; the request then runs out.
    if (line.size() < kChatKeyLineSize)
        SendLine(line.c_str());
    if (blocking)
        WaitForRequest(id);
    return id;
}

void ChatConnection::StoreChannelKeys(const char* channel, const char* nick, int count, const char* const* keys,
                                      const char* const* values)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel) || count < 0 || (count > 0 && keys == nullptr))
        return;
    // With channel "#a", nick "bob", key "k" and value "v" the line reads "SETCKEY #a bob :\k\v";
    // without a nick it is "SETCHANKEY #a :\k\v". A missing values array stores empty values.
    std::string line = ChatOperationEmpty(nick) ? "SETCHANKEY " + std::string(channel) + " :"
                                                : "SETCKEY " + std::string(channel) + " " + nick + " :";
    for (int k = 0; k < count; ++k) {
        line += "\\";
        line += ChatOperationText(keys[k]);
        line += "\\";
        line += values != nullptr ? ChatOperationText(values[k]) : "";
    }
    // A line of 512 characters or more is dropped whole, so either all pairs go out or none. No
    // request is filed, and the caller is not told.
    if (line.size() < kChatKeyLineSize)
        SendLine(line.c_str());
}

int32_t ChatConnection::QueryChannelKeys(const char* channel, const char* nick, int count, const char* const* keys,
                                         ChatChannelKeysHandler result, void* context, bool blocking)
{
    if (m_Connected == 0 || ChatOperationEmpty(channel) || count < 0 || (count > 0 && keys == nullptr))
        return 0;
    const bool forUser = !ChatOperationEmpty(nick);
    const std::string queryId = NextQueryId();
    std::string line = forUser ? "GETCKEY " + std::string(channel) + " " + nick + " " + queryId + " 0 :"
                               : "GETCHANKEY " + std::string(channel) + " " + queryId + " 0 :";
    ChatRequestData data;
    for (int k = 0; k < count; ++k) {
        const char* key = ChatOperationText(keys[k]);
        // "b_*" asks for all broadcast keys. It is not listed as a key because its answer is a run
        // of names and values, not one value at a fixed place.
        if (std::strcmp(key, "b_*") == 0) {
            data.BroadcastKeys = true;
            continue;
        }
        const std::string listed = "\\" + ChatKeyListName(key);
        // A key that would bring the line to 512 characters is left out of the list as well, so
        // the values still match by position. The loop goes on, since a shorter key may fit: after
        // 500 characters one of 11 is taken and one of 12 is not.
        if (line.size() + listed.size() >= kChatKeyLineSize)
            continue;
        line += listed;
        data.Keys.emplace_back(key);
    }
    // Put last, so that the pairs follow the values of the listed keys; OnUserKeys and
    // OnChannelKeys read them in that order.
    if (data.BroadcastKeys && line.size() + 4 < kChatKeyLineSize)
        line += "\\b_*";
    // No keys at all for a channel asks for every key. OnChannelKeys knows this case by the empty
    // list and reads the answer as names and values.
    if (count == 0 && !forUser)
        line += "*";
    // The nick "*" asks about all users of the channel: each answer is reported by itself, and
    // OnUserKeysEnd closes the request.
    data.AllUsers = forUser && std::strcmp(nick, "*") == 0;
    data.Channel = channel;
    data.ChannelKeys = result;
    data.Context = context;
    SendLine(line.c_str());
    const int32_t id =
        AddRequest(forUser ? kChatRequestUserKeys : kChatRequestChannelKeys, queryId.c_str(), nullptr, std::move(data));
    if (blocking)
        WaitForRequest(id);
    return id;
}
