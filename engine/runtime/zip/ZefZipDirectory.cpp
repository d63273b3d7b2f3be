/*
 * Reads a zip's central directory into m_Entries, indexes the names and finds where an entry's
 * data starts. Read locates the end record in the file's tail, checks its fields, parses the
 * records and has CheckSpans refuse entries that overlap; only then does it fill the members and
 * call BuildIndex. Find asks the index first and falls back on Scan when the index could not take
 * every name. LocateData reads the local header when the data is wanted, with m_DirectoryOffset as
 * the limit that entries must stay under.
 */
#include "engine/runtime/zip/ZefZipDirectory.h"

#include "engine/runtime/zip/ZefZipSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// These are the values Le32 gives: the file bytes 50 4B 05 06 ("PK" first) read as 0x06054B50.
constexpr uint32_t kEndSignature = 0x06054B50u;
constexpr uint32_t kDirectorySignature = 0x02014B50u;
constexpr uint32_t kLocalSignature = 0x04034B50u;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kDirectoryRecordSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;
// The end record plus the longest comment it can announce.
constexpr uint32_t kEndSearchSpan = kEndRecordSize + 0xFFFF;

// Built byte by byte, so a field may lie at any address and the host's byte order does not matter.
uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Only ASCII letters fold, whatever the locale; other bytes, such as those of accented letters in
// UTF-8, must match exactly.
char FoldChar(char c)
{
    if (c == '\\')
        return '/';
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c;
}

bool ReadExactly(ZefZipSource& source, uint64_t offset, void* buffer, uint32_t n)
{
    uint32_t got = 0;
    return ZefSucceeded(source.ReadAt(offset, buffer, n, &got)) && got == n;
}

} // namespace

ZefResult ZefZipDirectory::Read(ZefZipSource& source)
{
    m_Entries.clear();
    m_ArchiveSize = 0;
    m_DirectoryOffset = 0;

    uint64_t size = 0;
    if (ZefFailed(source.GetSize(&size)) || size < kEndRecordSize) {
        ZefZipReportError("Failed to read footer");
        return E_FAIL;
    }
    // At most 22 + 65,535 = 65,557 bytes are read, however large the archive; an end record cannot
    // start earlier than that.
    uint32_t span = size < kEndSearchSpan ? uint32_t(size) : kEndSearchSpan;
    uint64_t spanStart = size - span;
    std::vector<uint8_t> tail(span);
    if (!ReadExactly(source, spanStart, tail.data(), span)) {
        ZefZipReportError("Failed to read footer");
        return E_FAIL;
    }

    // Search backwards. A candidate counts only when its comment fits the file and its directory
    // lies before it; one whose comment ends exactly at the end of the file is preferred, so a
    // comment that happens to hold the signature is skipped, while trailing bytes are tolerated.
    const uint8_t* end = nullptr;
    for (int pass = 0; pass < 2 && !end; ++pass) {
        // The test sees p before it is lowered, so the body gets span - 22 down to 0: a tail of
        // 100 bytes is tried from 78 to 0.
        for (uint32_t p = span - kEndRecordSize + 1; p-- > 0;) {
            const uint8_t* r = tail.data() + p;
            if (Le32(r) != kEndSignature)
                continue;
            // Offset 20 holds the comment length, 12 the directory's size and 16 its offset. The
            // sums are 64-bit, so large field values cannot wrap and pass the tests below.
            uint64_t commentEnd = uint64_t(p) + kEndRecordSize + Le16(r + 20);
            uint64_t directoryEnd = uint64_t(Le32(r + 16)) + Le32(r + 12);
            bool fits = pass == 0 ? commentEnd == span : commentEnd <= span;
            if (fits && directoryEnd <= spanStart + p) {
                end = r;
                break;
            }
        }
    }
    if (!end) {
        ZefZipReportError("Failed to read footer");
        return E_FAIL;
    }

    uint16_t disk = Le16(end + 4), directoryDisk = Le16(end + 6);
    uint16_t entriesOnDisk = Le16(end + 8), total = Le16(end + 10);
    uint32_t directorySize = Le32(end + 12), directoryOffset = Le32(end + 16);
    // Zip64 sets these fields to all ones and keeps the real values elsewhere. Past this test
    // total is at most 65,534, so entry indices fit 16 bits.
    if (total == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
        ZefZipReportError("zip64 archives are not supported");
        return E_FAIL;
    }
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != total) {
        ZefZipReportError("multi-disk archives are not supported");
        return E_FAIL;
    }
    // Checked before the per-entry vectors are sized: 1,000 entries need at least 46,000 directory
    // bytes.
    if (uint64_t(total) * kDirectoryRecordSize > directorySize) {
        ZefZipReportError("central directory too small for its entry count");
        return E_FAIL;
    }

    // The search accepted only a directory that ends before its end record, so this allocation
    // cannot exceed the archive's own size.
    std::vector<uint8_t> directory(directorySize);
    if (directorySize && !ReadExactly(source, directoryOffset, directory.data(), directorySize)) {
        ZefZipReportError("Failed to read central directory");
        return E_FAIL;
    }

    std::vector<ZefZipEntry> entries(total);
    std::vector<uint16_t> nameLengths(total);
    // At most 65,535 records, so the byte count fits the 8-digit field.
    std::printf("ZIP: m_pFiles allocated %08x at %p\n", unsigned(size_t(total) * sizeof(ZefZipEntry)),
                static_cast<void*>(entries.data()));

    uint64_t pos = 0;
    for (uint32_t i = 0; i < total; ++i) {
        // The length test must come first: it keeps the signature and the fixed fields read below
        // inside the buffer.
        if (pos + kDirectoryRecordSize > directorySize || Le32(directory.data() + pos) != kDirectorySignature) {
            ZefZipReportError("corrupt central directory record");
            return E_FAIL;
        }
        const uint8_t* r = directory.data() + pos;
        uint32_t nameLength = Le16(r + 28), extraLength = Le16(r + 30), commentLength = Le16(r + 32);
        uint64_t next = pos + kDirectoryRecordSize + nameLength + extraLength + commentLength;
        if (next > directorySize) {
            ZefZipReportError("central directory record runs past the directory");
            return E_FAIL;
        }
        ZefZipEntry& e = entries[i];
        e.Flags = Le16(r + 8);
        e.Method = Le16(r + 10);
        e.Crc32 = Le32(r + 16);
        e.CompressedSize = Le32(r + 20);
        e.UncompressedSize = Le32(r + 24);
        e.LocalHeaderOffset = Le32(r + 42);
        e.Name.assign(reinterpret_cast<const char*>(r + kDirectoryRecordSize), nameLength);
        nameLengths[i] = uint16_t(nameLength);
        for (char& c : e.Name)
            if (c == '\\')
                c = '/';
        pos = next;
    }

    // Entry data must end where the directory begins, hence its offset as the limit. The entries
    // are still local here, so a refusal leaves m_Entries empty.
    if (ZefFailed(CheckSpans(entries, nameLengths, directoryOffset)))
        return E_FAIL;

    m_Entries.swap(entries);
    m_ArchiveSize = size;
    m_DirectoryOffset = directoryOffset;
    BuildIndex();
    return S_OK;
}

ZefResult ZefZipDirectory::CheckSpans(const std::vector<ZefZipEntry>& entries, const std::vector<uint16_t>& nameLengths,
                                      uint64_t dataLimit) const
{
    // The span counted here is the least an entry occupies (local header, its name as the
    // directory gives it, compressed data); a local extra field only makes it longer.
    struct Span
    {
        uint64_t Start;
        uint64_t End;
    };
    std::vector<Span> spans(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZefZipEntry& e = entries[i];
        spans[i].Start = e.LocalHeaderOffset;
        // Offset 0, a 5-byte name and 100 compressed bytes give End = 0 + 30 + 5 + 100 = 135, so
        // another entry may start at 135 but not at 134.
        spans[i].End = uint64_t(e.LocalHeaderOffset) + kLocalHeaderSize + nameLengths[i] + e.CompressedSize;
        if (spans[i].End > dataLimit) {
            ZefZipReportError("entry data runs past the archive");
            return E_FAIL;
        }
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. Two entries that
    // share one local header are refused too, since a span is at least 30 bytes long.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.Start < b.Start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].Start < spans[i - 1].End) {
            ZefZipReportError("entries share bytes with each other");
            return E_FAIL;
        }
    return S_OK;
}

std::string ZefZipDirectory::FoldName(const char* name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

void ZefZipDirectory::BuildIndex()
{
    // Buckets for about two entries each; the first entry of a name wins, as the scan finds it.
    // Cannot be refused: at most half the entries, far below the table's limit.
    (void)m_Index.Init(uint32_t(m_Entries.size() / 2 + 1));
    m_IndexComplete = true;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const std::string& name = m_Entries[i].Name;
        // Passed on as a C string, such a name would be cut at its zero byte and filed under the
        // shorter one.
        if (std::memchr(name.data(), 0, name.size()) != nullptr)
            continue; // no asked name can equal it
        std::string folded = FoldName(name.c_str());
        uint16_t seen = 0;
        // Insert would replace the value of an equal name, so a later duplicate is skipped to keep
        // the first entry's index.
        if (ZefSucceeded(m_Index.Find(folded.c_str(), &seen)))
            continue;
        // A name that cannot be stored does not fail the read; it only makes Find scan after a
        // miss.
        if (i > 0xFFFE || ZefFailed(m_Index.Insert(folded.c_str(), uint16_t(i))))
            m_IndexComplete = false;
    }
}

int ZefZipDirectory::Find(const char* name) const
{
    if (!name)
        return -1;
    uint16_t index = 0;
    if (ZefSucceeded(m_Index.Find(FoldName(name).c_str(), &index)))
        return index;
    // A miss in the index is final only when the index is complete.
    return m_IndexComplete ? -1 : Scan(name);
}

int ZefZipDirectory::Scan(const char* name) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const std::string& entryName = m_Entries[i].Name;
        size_t k = 0;
        // Folds both sides as the index does, but without building strings. Both names must end
        // together for a match: "a/b" does not find "a/bc".
        while (k < entryName.size() && name[k] && FoldChar(name[k]) == FoldChar(entryName[k]))
            ++k;
        if (k == entryName.size() && name[k] == '\0')
            return int(i);
    }
    return -1;
}

ZefResult ZefZipDirectory::LocateData(ZefZipSource& source, uint32_t index, uint64_t* dataOffset) const
{
    if (index >= m_Entries.size() || !dataOffset)
        return E_INVALIDARG;
    const ZefZipEntry& e = m_Entries[index];
    uint8_t header[kLocalHeaderSize];
    // The bounds test comes first, so a header is read only when it lies wholly before the
    // directory.
    if (uint64_t(e.LocalHeaderOffset) + kLocalHeaderSize > m_DirectoryOffset ||
        !ReadExactly(source, e.LocalHeaderOffset, header, kLocalHeaderSize) || Le32(header) != kLocalSignature) {
        ZefZipReportError("missing local header");
        return E_FAIL;
    }
    // The local header has its own name and extra lengths, at 26 and 28, which may differ from the
    // directory's. A header at 1000 with an 8-byte name and 20 extra bytes puts the data at 1000 +
    // 30 + 8 + 20 = 1058.
    uint64_t data = uint64_t(e.LocalHeaderOffset) + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
    // CheckSpans left the local extra field out of its count, so the end is tested again with the
    // real lengths.
    if (data + e.CompressedSize > m_DirectoryOffset) {
        ZefZipReportError("entry data runs past the archive");
        return E_FAIL;
    }
    *dataOffset = data;
    return S_OK;
}
