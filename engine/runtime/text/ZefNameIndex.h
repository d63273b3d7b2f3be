#pragma once
// ZefNameIndex: finds the slot of a name in a table that places its names by a rule of its own
// (the data values and graphical resources keep the slots their name hash and linear probing
// give, and those slots are visible). Names that hash near each other pile up in such a table,
// so a lookup there may walk a long run of slots; the index keeps {well-mixed hash, slot}
// entries at most half full instead, so a lookup reads one or two entries and then confirms the
// name once. Entries of equal hash are met in the order they were added.
#include <cstdint>
#include <cstring>
#include <vector>

class ZefNameIndex
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // A 64-bit hash of the text's bytes (multiply-and-fold over 8-byte words, in the manner of
    // wyhash); equal texts hash alike on every machine.
    static uint64_t Hash(const char* text) { return Hash(text, std::strlen(text)); }
    static uint64_t Hash(const char* text, size_t length);
    // Whether a stored name equals a text of the given length (its strlen), as strcmp would
    // tell: the lengths first, then the bytes.
    static bool SameName(const char* stored, size_t storedLength, const char* text, size_t length)
    {
        if (storedLength != length) // rare with equal hashes: a stored name holding a zero byte
            return std::strcmp(stored, text) == 0;
        return std::memcmp(stored, text, length) == 0;
    }

    // Room for slotCount entries without growing (capacity at least twice that); empties the index.
    void Reset(uint32_t slotCount);
    void Clear();
    // Grows when the index would be more than half full.
    void Add(uint64_t hash, uint32_t slot);
    // Takes out the entry of this hash and slot (nothing when there is none).
    void Remove(uint64_t hash, uint32_t slot);

    // The first slot stored under the hash, in the order added, for which matches(slot) holds;
    // kNone when there is none. Every search ends at an empty entry (the index is never full).
    template <class Matches> uint32_t Find(uint64_t hash, Matches matches) const
    {
        if (m_Entries.empty())
            return kNone;
        const uint32_t tag = TagOf(hash);
        for (uint32_t at = tag & m_Mask;; at = (at + 1) & m_Mask) {
            const Entry& e = m_Entries[at];
            if (e.Slot == kNone)
                return kNone;
            if (e.Tag == tag && matches(e.Slot))
                return e.Slot;
        }
    }

private:
    // The part of the hash an entry keeps; its low bits are the entry's home.
    static uint32_t TagOf(uint64_t hash) { return uint32_t(hash >> 32); }
    struct Entry
    {
        uint32_t Tag;
        uint32_t Slot; // kNone: empty
    };
    void Place(Entry entry);
    std::vector<Entry> m_Entries;
    uint32_t m_Mask = 0;
    uint32_t m_Count = 0;
};

namespace ZefNameIndexDetail {
constexpr uint64_t kSecret0 = 0xa0761d6478bd642fULL;
constexpr uint64_t kSecret1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t kSecret2 = 0x8ebc6af09c88c6e3ULL;

inline uint64_t Fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// Little-endian reads, so a text hashes alike on every machine.
inline uint64_t Read8(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline uint64_t Read4(const unsigned char* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}
} // namespace ZefNameIndexDetail

inline uint64_t ZefNameIndex::Hash(const char* text, size_t length)
{
    using namespace ZefNameIndexDetail;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint64_t seed = kSecret0 ^ length;
    uint64_t a = 0;
    uint64_t b = 0;
    if (length <= 16) {
        if (length >= 4) {
            // Two overlapping pairs of 4-byte words cover every byte of 4 to 16.
            const size_t step = (length >> 3) << 2;
            a = Read4(p) << 32 | Read4(p + step);
            b = Read4(p + length - 4) << 32 | Read4(p + length - 4 - step);
        } else if (length > 0) {
            a = uint64_t(p[0]) << 16 | uint64_t(p[length >> 1]) << 8 | p[length - 1];
        }
    } else {
        size_t left = length;
        while (left > 16) {
            seed = Fold(Read8(p) ^ kSecret1, Read8(p + 8) ^ seed);
            p += 16;
            left -= 16;
        }
        // The last 16 bytes, overlapping what came before when fewer are left.
        a = Read8(p + left - 16);
        b = Read8(p + left - 8);
    }
    return Fold(kSecret1 ^ length, Fold(a ^ kSecret1, b ^ seed ^ kSecret2));
}
