#pragma once
// Pairs of files known to match: a made file (an object-file bank) whose source stamp was checked
// against its source's bytes, with both files' identities as they were then. While neither
// identity moves the check still holds, so a later start need not read and hash the source again.
//
// The pairs are kept in the user's cache folder ("SourceStamps.zsc"), read at a process's first
// question and written again (atomically) when a pair is added. The program can always do without
// the file: one that is missing or does not read back whole is passed over and the checks run
// again. The file: "ZSTC", its version (1) and the pair count (32-bit little-endian), then for
// each pair the source's and the made file's identity (device, inode, length, modification and
// change time: five 64-bit little-endian numbers each), then the checksum tail.
#include "engine/platform/fs/PlatFileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZefKnownSourceStamp
{
    PlatFileIdentity Source;
    PlatFileIdentity Made;

    bool operator==(const ZefKnownSourceStamp&) const = default;
};

// Pairs kept at most (one a source file); the oldest goes first.
constexpr size_t kMaxKnownSourceStamps = 4096;

// Whether made was found to stand for source's bytes while both had these identities.
bool ZefSourceStampKnown(const PlatFileIdentity& source, const PlatFileIdentity& made);
// Records that made stands for source's bytes. Kept only when both files' times are settled (a
// write in the same clock tick could leave an identity unchanged); a pair for the same source
// file is replaced.
void ZefRememberSourceStamp(const PlatFileIdentity& source, const PlatFileIdentity& made);
// Lets go of the pairs read (tests): the next question reads the file again.
void ZefForgetKnownSourceStamps();

// The file's bytes for the pairs.
std::vector<uint8_t> ZefEncodeKnownSourceStamps(const std::vector<ZefKnownSourceStamp>& pairs);
// The pairs of a file's bytes; false (and none) for bytes that are not a whole, intact file of at
// most kMaxKnownSourceStamps pairs.
bool ZefDecodeKnownSourceStamps(const uint8_t* bytes, size_t size, std::vector<ZefKnownSourceStamp>* pairs);
// "<user cache folder>/SourceStamps.zsc"; empty when no cache folder can be named.
std::string ZefKnownSourceStampsPath();
