#include "engine/runtime/text/ZefNameIndex.h"

#include <cstring>

namespace {
constexpr uint64_t kSecret0 = 0xa0761d6478bd642fULL;
constexpr uint64_t kSecret1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t kSecret2 = 0x8ebc6af09c88c6e3ULL;

uint64_t Fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// Little-endian reads, so a text hashes alike on every machine.
uint64_t Read8(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t Read4(const unsigned char* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}
} // namespace

uint64_t ZefNameIndex::Hash(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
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

void ZefNameIndex::Reset(uint32_t slotCount)
{
    uint64_t capacity = 16;
    while (capacity < 2ull * slotCount)
        capacity <<= 1;
    m_Entries.assign(size_t(capacity), Entry{0, kNone});
    m_Mask = uint32_t(capacity - 1);
    m_Count = 0;
}

void ZefNameIndex::Clear()
{
    for (Entry& e : m_Entries)
        e = Entry{0, kNone};
    m_Count = 0;
}

void ZefNameIndex::Place(Entry entry)
{
    uint32_t at = entry.Tag & m_Mask;
    while (m_Entries[at].Slot != kNone)
        at = (at + 1) & m_Mask;
    m_Entries[at] = entry;
}

void ZefNameIndex::Add(uint64_t hash, uint32_t slot)
{
    // At most half full, so searches stay short and always meet an empty entry.
    if (2ull * (m_Count + 1) > m_Entries.size()) {
        std::vector<Entry> old;
        old.swap(m_Entries);
        Reset(m_Count + 1);
        // From an empty entry on, so the entries of each run keep their order.
        size_t start = 0;
        while (start < old.size() && old[start].Slot != kNone)
            ++start;
        for (size_t i = 0; i < old.size(); ++i)
            if (const Entry& e = old[(start + i) % old.size()]; e.Slot != kNone) {
                Place(e);
                ++m_Count;
            }
    }
    Place(Entry{TagOf(hash), slot});
    ++m_Count;
}

void ZefNameIndex::Remove(uint64_t hash, uint32_t slot)
{
    if (m_Entries.empty())
        return;
    const uint32_t tag = TagOf(hash);
    uint32_t hole = tag & m_Mask;
    for (;; hole = (hole + 1) & m_Mask) {
        const Entry& e = m_Entries[hole];
        if (e.Slot == kNone)
            return;
        if (e.Tag == tag && e.Slot == slot)
            break;
    }
    // Backward shift: later entries whose home lies at or before the hole move into it, so every
    // search still reaches its entries without passing an empty one, in the order they were added.
    for (uint32_t next = (hole + 1) & m_Mask;; next = (next + 1) & m_Mask) {
        Entry& e = m_Entries[next];
        if (e.Slot == kNone)
            break;
        const uint32_t home = e.Tag & m_Mask;
        if (((next - home) & m_Mask) >= ((next - hole) & m_Mask)) {
            m_Entries[hole] = e;
            hole = next;
        }
    }
    m_Entries[hole] = Entry{0, kNone};
    --m_Count;
}
