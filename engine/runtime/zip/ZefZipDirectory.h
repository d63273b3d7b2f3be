#pragma once
// The central directory of a zip archive: one record per entry, read once, with every count,
// offset and length checked against the archive before use. Entries whose local header and
// data would share bytes with another entry's are refused (one small archive could otherwise
// inflate the same data many times over), and names are found through a hashed index of their
// folded spelling.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/text/ZefStringHashTable.h"

#include <cstdint>
#include <string>
#include <vector>

class ZefZipSource;

constexpr uint16_t kZefZipStored = 0;
constexpr uint16_t kZefZipDeflated = 8;

struct ZefZipEntry
{
    std::string Name; // as stored, with every '\' turned into '/'
    uint32_t LocalHeaderOffset = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint32_t Crc32 = 0;
    uint16_t Method = 0;
    uint16_t Flags = 0;
};

class ZefZipDirectory
{
public:
    // Finds the end record (within the last 65,557 bytes) and reads every directory record.
    // E_FAIL with one error line for anything that is not a readable single-disk archive.
    ZefResult Read(ZefZipSource& source);

    uint32_t GetCount() const { return uint32_t(m_Entries.size()); }
    const ZefZipEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    uint64_t GetArchiveSize() const { return m_ArchiveSize; }
    // End of the bytes that entry data may occupy (the start of the central directory).
    uint64_t GetDataLimit() const { return m_DirectoryOffset; }

    // Index of the first entry whose name equals name ignoring case, with '\' read as '/'; -1 when none.
    int Find(const char* name) const;
    // The folded spelling the index keys on: lower case, '\' read as '/'.
    static std::string FoldName(const char* name);

    // Where the entry's data starts, from its own local header; E_FAIL when the local header
    // is missing or the data would leave the archive.
    ZefResult LocateData(ZefZipSource& source, uint32_t index, uint64_t* dataOffset) const;

private:
    // Refuses entries whose spans (local header, name and data) overlap or leave the data area.
    ZefResult CheckSpans(const std::vector<ZefZipEntry>& entries, const std::vector<uint16_t>& nameLengths,
                         uint64_t dataLimit) const;
    void BuildIndex();
    // Linear search, for names the index could not hold.
    int Scan(const char* name) const;

    std::vector<ZefZipEntry> m_Entries;
    ZefStringHashTable m_Index;
    bool m_IndexComplete = true;
    uint64_t m_ArchiveSize = 0;
    uint64_t m_DirectoryOffset = 0;
};
