/*
 * Keeps the chat history as four lists that grow and drop entries in step. AppendLine pushes one
 * value onto each list, while Read passes the loaded record to CheckChat before its contents are
 * accepted.
 */
#include "code/brantle/data/player/ChatMessagesContainer.h"

ZN_IMPLEMENT_RECORD(ChatMessagesContainer, XContainer, ZN_CHAT_MESSAGES_CONTAINER_FIELDS)

namespace {

// Writes value as the newest of at most kKept entries, dropping the oldest when full.
template <class T> bool Push(MFieldArray<T>& list, const T& value, uint32_t kept)
{
    uint32_t count = list.GetCount();
    if (count < kept) {
        // The old count is the index of the new slot: with 5 entries the list grows to 6 and
        // entries[5] is written.
        T* entries = list.Edit(count + 1);
        if (entries == nullptr)
            return false;
        entries[count] = value;
        return true;
    }
    T* entries = list.Edit(kept); // a longer list is cut to the newest lines
    if (entries == nullptr)
        return false;
    // Moving forwards reads each entry before it is overwritten. With 23 kept, entries 1 to 22
    // move to 0 to 21, which frees slot 22.
    for (uint32_t i = 0; i + 1 < kept; ++i)
        entries[i] = entries[i + 1];
    entries[kept - 1] = value;
    return true;
}

const char* CheckChat(const XContainer* record)
{
    const auto* chat = static_cast<const ChatMessagesContainer*>(record);
    uint32_t count = chat->m_Sender.GetCount();
    // Once the lengths match, checking Sender against the limit covers all four lists.
    if (chat->m_Content.GetCount() != count || chat->m_Colour.GetCount() != count || chat->m_Scope.GetCount() != count)
        return "Sender, Content, Colour and Scope lengths";
    return count > ChatMessagesContainer::kKeptLines ? "Sender" : nullptr;
}

} // namespace

ZefResult ChatMessagesContainer::AppendLine(const XString& sender, const XString& content, uint32_t colour,
                                            uint32_t scope)
{
    if (!Push(m_Sender, sender, kKeptLines) || !Push(m_Content, content, kKeptLines) ||
        !Push(m_Colour, colour, kKeptLines) || !Push(m_Scope, scope, kKeptLines))
        return E_FAIL;
    return S_OK;
}

ZefResult ChatMessagesContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckChat);
}
