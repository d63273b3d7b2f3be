/*
 * Turns the bytes of an ELF file into a list of functions sorted by start, and looks up which of
 * them holds a value. Parse checks the header, walks the section headers to the first full symbol
 * table, follows its link to the name table and copies the accepted names into one string, so the
 * caller may release the image afterwards. Every failing path leaves the list empty, and Find then
 * returns null. A name from Find points into the object and lasts only until the next Parse or its
 * destruction.
 */
#include "engine/platform/debug/PlatElfSymbols.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kElfHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr size_t kSymbolSize = 24;
constexpr uint32_t kSectionSymbolTable = 2;
constexpr uint8_t kSymbolFunction = 2;
constexpr uint16_t kTypeShared = 3; // position-independent programs are of this type

uint16_t ElfU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ElfU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t ElfU64(const uint8_t* p)
{
    return uint64_t(ElfU32(p)) | (uint64_t(ElfU32(p + 4)) << 32);
}

// Whether [offset, offset + length) lies inside size bytes.
bool ElfInside(uint64_t offset, uint64_t length, size_t size)
{
    // Subtracting after the first test cannot wrap, while offset + length could: in 200 bytes,
    // offset 100 leaves 100, so a length near 2^64 is refused.
    return offset <= size && length <= size - offset;
}

struct ElfSection
{
    uint32_t Type = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
    uint32_t Link = 0;
    uint64_t EntrySize = 0;
};

} // namespace

bool PlatElfSymbols::Parse(const uint8_t* data, size_t size)
{
    m_Entries.clear();
    m_Names.clear();
    m_Relocatable = false;
    static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
    // Byte 4 is the class (2 for 64-bit) and byte 5 the byte order (1 for little-endian); the
    // fixed field offsets below hold only for that layout.
    if (data == nullptr || size < kElfHeaderSize || std::memcmp(data, kMagic, 4) != 0 || data[4] != 2 || data[5] != 1)
        return false;
    const uint64_t sectionsAt = ElfU64(data + 40);
    const uint16_t sectionSize = ElfU16(data + 58);
    const uint16_t sectionCount = ElfU16(data + 60);
    if (sectionSize < kSectionHeaderSize || !ElfInside(sectionsAt, uint64_t(sectionSize) * sectionCount, size))
        return false;
    // Does not check index: callers must keep it below sectionCount, the range tested above.
    const auto section = [&](uint32_t index) {
        ElfSection s;
        const uint8_t* p = data + sectionsAt + uint64_t(index) * sectionSize;
        s.Type = ElfU32(p + 4);
        s.Offset = ElfU64(p + 24);
        s.Size = ElfU64(p + 32);
        s.Link = ElfU32(p + 40);
        s.EntrySize = ElfU64(p + 56);
        return s;
    };
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const ElfSection symbols = section(i);
        if (symbols.Type != kSectionSymbolTable)
            continue;
        if (symbols.EntrySize < kSymbolSize || !ElfInside(symbols.Offset, symbols.Size, size) ||
            symbols.Link >= sectionCount)
            return false;
        const ElfSection names = section(symbols.Link);
        if (!ElfInside(names.Offset, names.Size, size))
            return false;
        const char* text = reinterpret_cast<const char*>(data + names.Offset);
        // Rounds down, so a partial last entry is ignored: 100 bytes of 24-byte entries give 4.
        const uint64_t count = symbols.Size / symbols.EntrySize;
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t* sym = data + symbols.Offset + k * symbols.EntrySize;
            const uint32_t name = ElfU32(sym);
            const uint64_t value = ElfU64(sym + 8);
            const uint64_t length = ElfU64(sym + 16);
            // Defined functions with a name and a size only.
            if ((sym[4] & 0xF) != kSymbolFunction || ElfU16(sym + 6) == 0 || value == 0 || length == 0 || name == 0 ||
                name >= names.Size || value > UINTPTR_MAX - length)
                continue;
            // name is below names.Size here, so most is at least 1 and the scan stays inside the
            // name table.
            const size_t most = size_t(names.Size - name);
            const size_t used = strnlen(text + name, most);
            if (used == most)
                continue; // no end inside the table
            // The name is kept as an offset because m_Names may move as it grows.
            m_Entries.push_back(Entry{uintptr_t(value), uintptr_t(length), m_Names.size()});
            m_Names.append(text + name, used);
            m_Names.push_back('\0');
        }
        break; // an image has one full table
    }
    if (m_Entries.empty()) {
        m_Names.clear();
        return false;
    }
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.Start < b.Start; });
    m_Relocatable = ElfU16(data + 16) == kTypeShared;
    return true;
}

const char* PlatElfSymbols::Find(uintptr_t value, uintptr_t* start) const
{
    // The last function starting at or before the value; nested or overlapping entries (aliases)
    // are looked through backwards a little, as the table is sorted by start alone.
    auto after = std::upper_bound(m_Entries.begin(), m_Entries.end(), value,
                                  [](uintptr_t v, const Entry& e) { return v < e.Start; });
    // With A at 100 (size 50) and B at 110 (size 10), the value 130 is past the end of B, so the
    // second step back finds A.
    for (int tries = 0; after != m_Entries.begin() && tries < 8; ++tries) {
        --after;
        if (value - after->Start < after->Size) {
            if (start != nullptr)
                *start = after->Start;
            return m_Names.c_str() + after->Name;
        }
    }
    return nullptr;
}
