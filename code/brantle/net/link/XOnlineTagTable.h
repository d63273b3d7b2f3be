#pragma once
// The tag table of the link's server and clients: 48 names of at most 31 characters, each with
// the one-byte id the server gave it (0 to 252), or 0xFD while it has none. Channels refer to
// entries by index, so an id assigned later is seen at once. On the wire a tag is 33 bytes: the
// id, then the name zero-padded to 32.
#include <cstddef>
#include <cstdint>

struct XOnlineTag
{
    static constexpr size_t kNameSize = 32;
    uint8_t Id = 0xFD;
    char Name[kNameSize] = {};
    bool IsFree() const { return Name[0] == 0; }
};

class XOnlineTagTable
{
public:
    static constexpr int kCount = 48;
    static constexpr size_t kWireSize = 1 + XOnlineTag::kNameSize;
    static constexpr uint8_t kNoId = 0xFD;
    static constexpr uint8_t kMaxId = 252;

    // The entry holding the name, or -1.
    int Find(const char* name) const;
    // A free entry, or -1.
    int FindFree() const;
    bool IsIdUsed(uint8_t id) const;
    XOnlineTag& At(int index) { return m_Tags[index]; }
    const XOnlineTag& At(int index) const { return m_Tags[index]; }
    // Takes the name (cut to 31 characters) and id into a free entry.
    void Fill(int index, const char* name, uint8_t id);
    void Free(int index);

    static void Write(const XOnlineTag& tag, uint8_t out[kWireSize]);
    // A tag from a peer: false when the name is empty or the id is 0xFE or 0xFF (never a tag's).
    // The name is cut at 31 characters; anything but printable ASCII becomes '?', since names
    // reach the log.
    static bool Read(const uint8_t in[kWireSize], XOnlineTag* tag);

private:
    XOnlineTag m_Tags[kCount];
};
