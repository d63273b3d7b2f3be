/*
 * Keeps the tags in a fixed array in which an empty name marks a free entry, so there is no
 * separate used flag. A caller takes an index from Find or FindFree and passes it to Fill or Free,
 * which do not check it, so -1 has to be caught first. Write and Read turn one tag into its wire
 * form and back.
 */
#include "code/brantle/net/link/XOnlineTagTable.h"

#include <cstdio>
#include <cstring>

int XOnlineTagTable::Find(const char* name) const
{
    if (name == nullptr || name[0] == 0)
        return -1;
    for (int i = 0; i < kCount; ++i)
        if (!m_Tags[i].IsFree() && std::strncmp(m_Tags[i].Name, name, XOnlineTag::kNameSize) == 0)
            return i;
    return -1;
}

int XOnlineTagTable::FindFree() const
{
    for (int i = 0; i < kCount; ++i)
        if (m_Tags[i].IsFree())
            return i;
    return -1;
}

bool XOnlineTagTable::IsIdUsed(uint8_t id) const
{
    for (const XOnlineTag& tag : m_Tags)
        if (!tag.IsFree() && tag.Id == id)
            return true;
    return false;
}

void XOnlineTagTable::Fill(int index, const char* name, uint8_t id)
{
    XOnlineTag& tag = m_Tags[index];
    std::snprintf(tag.Name, sizeof tag.Name, "%s", name);
    tag.Id = id;
}

void XOnlineTagTable::Free(int index)
{
    m_Tags[index] = XOnlineTag{};
}

void XOnlineTagTable::Write(const XOnlineTag& tag, uint8_t out[kWireSize])
{
    std::memset(out, 0, kWireSize);
    out[0] = tag.Id;
    std::memcpy(out + 1, tag.Name, std::strlen(tag.Name));
}

bool XOnlineTagTable::Read(const uint8_t in[kWireSize], XOnlineTag* tag)
{
    *tag = XOnlineTag{};
    if (in[0] == 0xFE || in[0] == 0xFF || in[1] == 0)
        return false;
    tag->Id = in[0];
    // Stops at index 30 at the latest, so Name[31] keeps the zero from the reset above and the
    // name stays terminated.
    for (size_t i = 0; i + 1 < XOnlineTag::kNameSize && in[1 + i] != 0; ++i)
        tag->Name[i] = (in[1 + i] < 0x20 || in[1 + i] > 0x7E) ? '?' : char(in[1 + i]);
    return true;
}
