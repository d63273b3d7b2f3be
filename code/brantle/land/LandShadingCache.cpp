/*
 * Saves the shading arrays of the land's chunks as a flat run of words and puts them back on a
 * later start. Encoding and applying walk the chunks through the same visitor, because the data
 * names no chunk and only the order ties a record to its owner. On the way out the arrays become
 * bytes, which are then saved under the cache path; on the way in the file is read into words,
 * which are checked against the built land and then copied. The frames and chunks must therefore
 * exist before a cache is applied.
 */
#include "code/brantle/land/LandShadingCache.h"

#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstring>

namespace {

constexpr uint32_t kLandShadingCacheOpenRead = 0x1;

// The chunks of the frames from firstFrame on, in file order.
template <class Visit> void ForEachChunk(uint32_t firstFrame, Visit visit)
{
    // A missing frame, or one without its inner frame, counts as having no chunks, and a null
    // chunk is skipped. Neither leaves a mark in the data, so writer and reader must see the same
    // gaps.
    for (uint32_t f = firstFrame; f < GetLandFrameCount(); ++f) {
        LandFramePseudoEntity* frame = GetLandFrame(f);
        for (uint32_t c = 0; frame != nullptr && frame->GetFrame() != nullptr && c < frame->GetFrame()->GetChildCount();
             ++c)
            if (PC_LandChunk* chunk = frame->GetChunk(c))
                visit(*chunk);
    }
}

// Reads the words of one chunk's record, or fails when a count passes the words left.
class CacheReader
{
public:
    CacheReader(const uint32_t* words, uint32_t count) : m_Words(words), m_Count(count) {}

    // A count, then that many words.
    bool Words(const uint32_t** data, uint32_t* n) { return Read(data, n, false); }
    // A count, then that many 16-bit ids, two per word (the first in the low half), padded to a
    // whole word.
    bool Ids(const uint32_t** data, uint32_t* n) { return Read(data, n, true); }
    bool AtEnd() const { return m_At == m_Count; }

private:
    // Hands out a pointer into the caller's words and steps past the run; nothing is copied. On
    // failure the outputs stay untouched.
    bool Read(const uint32_t** data, uint32_t* n, bool halves)
    {
        if (m_At >= m_Count)
            return false;
        const uint32_t count = m_Words[m_At++];
        // Rounds up without adding to count first, which could wrap: 5 ids take 5 / 2 + 1 = 3
        // words.
        const uint32_t words = halves ? count / 2 + (count & 1) : count;
        // Compared with the words left, not as m_At + words, which a huge count could overflow.
        // m_At never passes m_Count, so the subtraction cannot wrap.
        if (words > m_Count - m_At)
            return false;
        *n = count;
        *data = m_Words + m_At;
        m_At += words;
        return true;
    }

    const uint32_t* m_Words;
    uint32_t m_Count;
    uint32_t m_At = 0;
};

// One chunk's three runs, pointing into the words given to ApplyShadingCache, so valid only while
// those live.
struct ChunkRecord
{
    const uint32_t* Shadow;
    uint32_t ShadowCount;
    const uint32_t* PointIds;
    uint32_t PointCount;
    const uint32_t* Ids;
    uint32_t IdCount;
};

// Unpacks two ids per word, low half first: id 3 comes from word 1, shifted right by 16.
void CopyIds(MFieldArray<uint16_t>& target, const uint32_t* words, uint32_t count)
{
    uint16_t* ids = target.Edit(count, kMFieldDiscard | kMFieldFreeEmpty);
    for (uint32_t i = 0; ids != nullptr && i < count; ++i)
        ids[i] = uint16_t(words[i / 2] >> (16 * (i & 1)));
}

// Low byte first whatever the machine's own byte order, matching how ReadShadingCacheFile joins
// the bytes.
void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(word >> (8 * i)));
}

void PutIds(std::vector<uint8_t>& out, const MFieldArray<uint16_t>& ids)
{
    const uint32_t count = ids.GetCount();
    PutWord(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(uint8_t(ids[i]));
        out.push_back(uint8_t(ids[i] >> 8));
    }
    // An odd list ends in the middle of a word. With 3 ids, 6 bytes are written and the count adds
    // 03 00 to make 8; the reader steps over that half.
    if (count & 1) {
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(count >> 8));
    }
}

} // namespace

bool ApplyShadingCache(const uint32_t* words, uint32_t count, uint32_t firstFrame)
{
    // Every record is checked before any chunk changes.
    CacheReader reader(words, count);
    std::vector<ChunkRecord> records;
    bool fits = true;
    ForEachChunk(firstFrame, [&](PC_LandChunk&) {
        ChunkRecord r{};
        // After the first failure the short circuit stops all reading, though the walk goes on;
        // the records are then discarded.
        fits = fits && reader.Words(&r.Shadow, &r.ShadowCount) && reader.Ids(&r.PointIds, &r.PointCount) &&
               reader.Ids(&r.Ids, &r.IdCount);
        records.push_back(r);
    });
    if (!fits || !reader.AtEnd())
        return false;
    // The second walk pairs records with chunks by position alone, so nothing between the two
    // walks may add or remove a chunk.
    size_t i = 0;
    ForEachChunk(firstFrame, [&](PC_LandChunk& chunk) {
        const ChunkRecord& r = records[i++];
        uint32_t* shadow = chunk.m_ShadowCache.Edit(r.ShadowCount, kMFieldDiscard | kMFieldFreeEmpty);
        if (shadow != nullptr && r.ShadowCount != 0)
            std::memcpy(shadow, r.Shadow, r.ShadowCount * sizeof(uint32_t));
        CopyIds(chunk.m_PointLightShadingVoxelIds, r.PointIds, r.PointCount);
        CopyIds(chunk.m_ShadingVoxelIds, r.Ids, r.IdCount);
    });
    return true;
}

std::vector<uint8_t> EncodeShadingCache(uint32_t firstFrame)
{
    std::vector<uint8_t> out;
    ForEachChunk(firstFrame, [&](PC_LandChunk& chunk) {
        PutWord(out, chunk.m_ShadowCache.GetCount());
        for (uint32_t i = 0; i < chunk.m_ShadowCache.GetCount(); ++i)
            PutWord(out, chunk.m_ShadowCache[i]);
        PutIds(out, chunk.m_PointLightShadingVoxelIds);
        PutIds(out, chunk.m_ShadingVoxelIds);
    });
    return out;
}

std::string ShadingCachePath(const std::string& level, const std::string& timeOfDay)
{
    const std::string folder = ZefUserFolder(ZefUserFolderKind::Cache);
    if (folder.empty())
        return "";
    return folder + "/" + level + timeOfDay + ".csh";
}

ZefResult ReadShadingCacheFile(const std::string& path, std::vector<uint32_t>* words)
{
    // Cleared first and filled only at the end, so every failure leaves the caller with an empty
    // vector.
    words->clear();
    ZefPtr<XStream> file;
    ZefSuppressOpenFailureReports(1);
    const ZefResult opened = ZefOpenGivenPath(path.c_str(), kLandShadingCacheOpenRead, file.Put());
    // Undoes the call above before any return, so that only this open is kept quiet.
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(opened) || !file)
        return E_FAIL;
    XStreamStat stat = {};
    // Checked before the buffer is allocated; the limit also keeps the size within the 32-bit
    // length passed to Read.
    if (ZefFailed(file->Stat(&stat)) || stat.Size % 4 != 0 || stat.Size > kMaxShadingCacheBytes)
        return E_INVALIDARG;
    std::vector<uint8_t> bytes(size_t(stat.Size));
    uint32_t read = 0;
    // An empty file skips the read and succeeds with no words, which ApplyShadingCache accepts
    // only when there are no chunks.
    if (!bytes.empty()) {
        const ZefResult r = file->Read(bytes.data(), uint32_t(bytes.size()), &read);
        if (ZefFailed(r))
            return r;
    }
    // A read that succeeds but comes up short is refused too.
    if (read != bytes.size())
        return E_INVALIDARG;
    words->resize(bytes.size() / 4);
    for (size_t i = 0; i < words->size(); ++i)
        (*words)[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                      uint32_t(bytes[4 * i + 3]) << 24;
    return S_OK;
}

ZefResult WriteShadingCacheFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An empty path is what ShadingCachePath gives when there is no cache folder. The folder is
    // made before the save, which needs it to exist.
    if (path.empty() || ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::Cache, nullptr)))
        return E_FAIL;
    return ZefSaveFileAtomically(path.c_str(), bytes.data(), bytes.size(), "Land shading cache");
}
