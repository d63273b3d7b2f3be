/*
 * Keeps one process-wide list of file pairs behind a mutex and mirrors it in a cache file. The
 * first question or new pair loads the list through ReadPairs and the decoder; after that,
 * questions are answered from memory. Adding a pair changes the list first, then encodes and saves
 * all of it, so a failed save costs only later runs. The encoder and decoder keep no state, and
 * their layouts must change together.
 */
#include "engine/runtime/io/ZefKnownSourceStamps.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr char kMagic[4] = {'Z', 'S', 'T', 'C'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 12;
constexpr size_t kIdentityBytes = 5 * 8;
constexpr size_t kPairBytes = 2 * kIdentityBytes;
// 12 + 4096 * 80 + 12 = 327704 bytes. ReadPairs tests a file's size against this before it
// allocates, which also keeps the read length well inside 32 bits.
constexpr size_t kMaxFileBytes = kHeaderBytes + kMaxKnownSourceStamps * kPairBytes + kZefChecksumTrailerSize;

void StoreIdentity(uint8_t* at, const PlatFileIdentity& identity)
{
    ZefStoreLe64(at, identity.Device);
    ZefStoreLe64(at + 8, identity.Inode);
    ZefStoreLe64(at + 16, identity.Size);
    ZefStoreLe64(at + 24, uint64_t(identity.Modified));
    ZefStoreLe64(at + 32, uint64_t(identity.Changed));
}

PlatFileIdentity LoadIdentity(const uint8_t* at)
{
    PlatFileIdentity identity;
    identity.Device = ZefLoadLe64(at);
    identity.Inode = ZefLoadLe64(at + 8);
    identity.Size = ZefLoadLe64(at + 16);
    identity.Modified = int64_t(ZefLoadLe64(at + 24));
    identity.Changed = int64_t(ZefLoadLe64(at + 32));
    return identity;
}

bool SameFile(const PlatFileIdentity& a, const PlatFileIdentity& b)
{
    // Size and times are left out on purpose: a source that was rewritten in place is still the
    // same file here, so its outdated pair gets replaced.
    return a.Device == b.Device && a.Inode == b.Inode;
}

struct Known
{
    // Guards the other fields; it is held while the cache file is read and while it is written.
    std::mutex Mutex;
    // Set once reading was tried, whether or not it gave pairs.
    bool Read = false;
    bool WriteFailed = false;               // reported once; the pairs are then kept for this process only
    std::vector<ZefKnownSourceStamp> Pairs; // oldest first
};

Known& TheKnown()
{
    static auto* known = new Known(); // outlives static destructors
    return *known;
}

// The pairs of the cache file; none when it is missing or not whole.
std::vector<ZefKnownSourceStamp> ReadPairs()
{
    std::vector<ZefKnownSourceStamp> pairs;
    const std::string path = ZefKnownSourceStampsPath();
    if (path.empty())
        return pairs;
    ZefPtr<XStream> file;
    // A missing cache file is ordinary, so its open failure is not reported. The count is shared
    // by the whole process and must be lowered again before any return.
    ZefSuppressOpenFailureReports(1);
    const ZefResult opened = ZefOpenGivenPath(path.c_str(), kZefOpenRead, file.Put());
    ZefSuppressOpenFailureReports(-1);
    XStreamStat stat = {};
    if (ZefFailed(opened) || !file || ZefFailed(file->Stat(&stat)) || stat.Size > kMaxFileBytes)
        return pairs;
    std::vector<uint8_t> bytes(size_t(stat.Size) + 1); // one more: a file that grew is no whole file
    uint32_t read = 0;
    if (ZefFailed(file->Read(bytes.data(), uint32_t(bytes.size()), &read)) || read != stat.Size)
        return pairs;
    (void)ZefDecodeKnownSourceStamps(bytes.data(), read, &pairs);
    return pairs;
}

void EnsureRead(Known& known)
{
    // The caller holds the mutex. A missing or damaged file also counts as read, so it is not
    // opened again at each question.
    if (known.Read)
        return;
    known.Pairs = ReadPairs();
    known.Read = true;
}

} // namespace

bool ZefSourceStampKnown(const PlatFileIdentity& source, const PlatFileIdentity& made)
{
    Known& known = TheKnown();
    std::lock_guard<std::mutex> lock(known.Mutex);
    EnsureRead(known);
    const ZefKnownSourceStamp wanted{source, made};
    // Both identities are compared in full: a change of size or time in either file makes the pair
    // miss.
    return std::find(known.Pairs.begin(), known.Pairs.end(), wanted) != known.Pairs.end();
}

void ZefRememberSourceStamp(const PlatFileIdentity& source, const PlatFileIdentity& made)
{
    // Returning here leaves an older pair for this source in the list, which still answers only
    // for its own exact identities.
    if (!PlatFileIdentitySettled(source) || !PlatFileIdentitySettled(made))
        return;
    Known& known = TheKnown();
    std::lock_guard<std::mutex> lock(known.Mutex);
    EnsureRead(known);
    // This runs before the limit is tested, so replacing a source's pair in a full list does not
    // also push out the oldest one.
    std::erase_if(known.Pairs, [&](const ZefKnownSourceStamp& pair) { return SameFile(pair.Source, source); });
    // Makes room for exactly one more: with 4096 pairs, 4096 + 1 - 4096 = 1 goes from the front,
    // and the push below brings the list back to 4096.
    if (known.Pairs.size() >= kMaxKnownSourceStamps)
        known.Pairs.erase(known.Pairs.begin(),
                          known.Pairs.begin() + ptrdiff_t(known.Pairs.size() + 1 - kMaxKnownSourceStamps));
    known.Pairs.push_back({source, made});
    const std::string path = ZefKnownSourceStampsPath();
    // The pair is already in memory, so these returns lose nothing for this process. After one
    // failed save no other is tried until ZefForgetKnownSourceStamps clears the flag.
    if (known.WriteFailed || path.empty() || ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::Cache, nullptr)))
        return;
    const std::vector<uint8_t> bytes = ZefEncodeKnownSourceStamps(known.Pairs);
    known.WriteFailed =
        ZefFailed(ZefSaveCacheFileAtomically(path.c_str(), bytes.data(), bytes.size(), "Source stamps"));
}

void ZefForgetKnownSourceStamps()
{
    Known& known = TheKnown();
    std::lock_guard<std::mutex> lock(known.Mutex);
    // The cache file is left alone; pairs that never reached it are gone after this.
    known.Pairs.clear();
    known.Read = false;
    known.WriteFailed = false;
}

std::vector<uint8_t> ZefEncodeKnownSourceStamps(const std::vector<ZefKnownSourceStamp>& pairs)
{
    const size_t count = std::min(pairs.size(), kMaxKnownSourceStamps);
    std::vector<uint8_t> bytes(kHeaderBytes + count * kPairBytes);
    std::memcpy(bytes.data(), kMagic, 4);
    ZefStoreLe32(bytes.data() + 4, kVersion);
    ZefStoreLe32(bytes.data() + 8, uint32_t(count));
    // The newest pairs are the ones kept when there are too many.
    uint8_t* at = bytes.data() + kHeaderBytes;
    // count is never above the size, so the start cannot wrap: 5000 pairs start at index 904, and
    // 4096 are written.
    for (size_t i = pairs.size() - count; i < pairs.size(); ++i, at += kPairBytes) {
        StoreIdentity(at, pairs[i].Source);
        StoreIdentity(at + kIdentityBytes, pairs[i].Made);
    }
    // This must come last, as the checksum covers the header and the pairs as they are now.
    ZefAppendChecksumTrailer(&bytes);
    return bytes;
}

bool ZefDecodeKnownSourceStamps(const uint8_t* bytes, size_t size, std::vector<ZefKnownSourceStamp>* pairs)
{
    // Emptied before any test, so a failure never leaves a caller with old pairs.
    pairs->clear();
    size_t body = 0;
    // The order matters: the size limit comes before the hashing, and the body must hold a full
    // header before its fields are read.
    if (bytes == nullptr || size > kMaxFileBytes ||
        ZefCheckChecksumTrailer(bytes, size, &body) != ZefChecksumCheck::Intact || body < kHeaderBytes ||
        std::memcmp(bytes, kMagic, 4) != 0 || ZefLoadLe32(bytes + 4) != kVersion)
        return false;
    const uint64_t count = ZefLoadLe32(bytes + 8);
    // The body must fit the count exactly: two pairs need 12 + 2 * 80 = 172 bytes. That lets the
    // loop below step by whole pairs and end right at the tail.
    if (count > kMaxKnownSourceStamps || body != kHeaderBytes + count * kPairBytes)
        return false;
    pairs->reserve(size_t(count));
    for (const uint8_t* at = bytes + kHeaderBytes; at < bytes + body; at += kPairBytes)
        pairs->push_back({LoadIdentity(at), LoadIdentity(at + kIdentityBytes)});
    return true;
}

std::string ZefKnownSourceStampsPath()
{
    const std::string folder = ZefUserFolder(ZefUserFolderKind::Cache);
    return folder.empty() ? "" : folder + "/SourceStamps.zsc";
}
