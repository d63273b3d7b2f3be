#pragma once
// The chat connection's channels and their users: small hash tables keyed by name ignoring case
// (the sum of the lower-cased characters modulo the bucket count), walked in table order (bucket
// by bucket, names sorted inside a bucket) wherever the protocol lists users. Also the channel
// modes and the mode-string reader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ChatConnection;

struct ChatChannelModes
{
    int32_t InviteOnly = 0;         // 'i'
    int32_t Private = 0;            // 'p'
    int32_t Secret = 0;             // 's'
    int32_t Moderated = 0;          // 'm'
    int32_t NoExternalMessages = 0; // 'n'
    int32_t OnlyOperatorsTopic = 0; // 't'
    int32_t ServiceFlag = 0;        // 'e'
    int32_t Limit = 0;              // 'l', 0 = none
};

enum ChatUserModeBits : int32_t
{
    kChatUserVoice = 1,
    kChatUserOperator = 2,
};

// The handlers a channel keeps from its join; the texts are UTF-16, the context comes last.
struct ChatChannelHandlers
{
    void (*ChannelMessage)(ChatConnection*, const char16_t* channel, const char16_t* sender, const char16_t* text,
                           int type, void* context) = nullptr;
    void (*Kicked)(ChatConnection*, const char16_t* channel, const char16_t* kicker, const char16_t* reason,
                   void* context) = nullptr;
    void (*UserJoined)(ChatConnection*, const char16_t* channel, const char16_t* nick, int modeBits,
                       void* context) = nullptr;
    // why: 0 left, 1 quit, 2 kicked, 3 killed.
    void (*UserParted)(ChatConnection*, const char16_t* channel, const char16_t* nick, int why, const char16_t* reason,
                       const char16_t* kicker, void* context) = nullptr;
    void (*UserChangedNick)(ChatConnection*, const char16_t* channel, const char16_t* oldNick, const char16_t* newNick,
                            void* context) = nullptr;
    void (*TopicChanged)(ChatConnection*, const char16_t* channel, const char16_t* topic, void* context) = nullptr;
    void (*ChannelModeChanged)(ChatConnection*, const char16_t* channel, const ChatChannelModes* modes,
                               void* context) = nullptr;
    void (*UserModeChanged)(ChatConnection*, const char16_t* channel, const char16_t* nick, int modeBits,
                            void* context) = nullptr;
    void (*UserListUpdated)(ChatConnection*, const char16_t* channel, void* context) = nullptr;
    void* Unused = nullptr; // never called here; the peer module fills it
    // nick is null for a channel's own key.
    void (*BroadcastKeyChanged)(ChatConnection*, const char16_t* channel, const char16_t* nick, const char16_t* key,
                                const char16_t* value, void* context) = nullptr;
    void* Context = nullptr;
};

struct ChatUser
{
    std::string Nick;     // at most 127 characters
    std::string UserName; // at most 23
    std::string Address;  // at most 63
    bool HasAddress = false;
    int32_t ModeBits = 0;
};

int ChatNameHash(std::string_view name, int buckets);
// Case-insensitive order of names.
int ChatNameCompare(std::string_view a, std::string_view b);
bool ChatNameEqual(std::string_view a, std::string_view b);

class ChatUserTable
{
public:
    static constexpr int kBuckets = 61;
    // Users a channel holds at most: a server that sends joins or names without end is not
    // followed past it.
    static constexpr size_t kMaxUsers = 2048;
    ChatUserTable() : m_Buckets(kBuckets) {}
    // Replaces an entry of the same nick; false (nothing added) for a new nick when the table is
    // full.
    bool Add(ChatUser user);
    size_t Count() const { return m_Count; }
    bool Remove(std::string_view nick);
    ChatUser* Find(std::string_view nick);
    // Every user in table order.
    std::vector<const ChatUser*> All() const;

private:
    std::vector<std::vector<ChatUser>> m_Buckets;
    size_t m_Count = 0;
};

struct ChatChannel
{
    std::string Name; // at most 256 characters
    ChatChannelHandlers Handlers;
    ChatUserTable Users;
    ChatChannelModes Modes;
    bool ModesKnown = false;
    bool Entered = false;
};

class ChatChannelTable
{
public:
    static constexpr int kBuckets = 7;
    ChatChannelTable() : m_Buckets(kBuckets) {}
    ChatChannel* Add(const std::string& name, const ChatChannelHandlers& handlers);
    bool Remove(std::string_view name);
    ChatChannel* Find(std::string_view name);
    const ChatChannel* Find(std::string_view name) const;
    // Every channel in table order.
    std::vector<ChatChannel*> All();
    void Clear();

private:
    std::vector<std::vector<ChatChannel>> m_Buckets;
};

// One change of a mode string: the letter, set or clear, and its argument when it takes one.
struct ChatModeChange
{
    char Letter = 0;
    bool Set = false;
    bool HasArgument = false;
    std::string Argument;
};

// Reads "+il-k 10 key" style changes; letters the chat server does not use are skipped, and a
// letter that needs an argument when none is left gets none.
std::vector<ChatModeChange> ChatReadModes(std::string_view modes, const std::vector<std::string>& arguments);
void ChatApplyModes(ChatChannelModes* modes, const std::vector<ChatModeChange>& changes);
