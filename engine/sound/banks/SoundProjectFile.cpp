/*
 * Reads a sound project: a fixed header of global settings, then the volume groups with their
 * optional names. SoundReadProject builds the result directly in the caller's structure, and each
 * failure goes through SoundProjectRefuse, which frees the groups made so far and reports why.
 * After a success the caller owns the groups and gives them back with SoundFreeProjectGroups.
 */
#include "engine/sound/banks/SoundProjectFile.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundMemory.h"

#include <cstring>

namespace {
float SoundProjectFloat(const uint8_t* p)
{
    uint32_t bits = ZefLoadLe32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Returns false so that a caller can refuse in one statement. Only the groups are undone; header
// values already read stay in the project.
bool SoundProjectRefuse(SoundProject* project, const char* path, const char* why)
{
    SoundFreeProjectGroups(project);
    ZefReportErrorF("sound: project \"%s\" refused: %s", path, why);
    return false;
}

// A group record: index, name length, name bytes.
constexpr int64_t kSoundProjectRecordBytes = 8;
// Without a name table nothing in the file bounds the count: more groups than this is no project.
constexpr uint32_t kSoundProjectMaxUnnamedGroups = 65536;
} // namespace

// Leaves a null table and a count of 0, so a second call, or one on a project without groups, does
// nothing.
void SoundFreeProjectGroups(SoundProject* project)
{
    if (project->Groups) {
        for (int32_t i = 0; i < project->GroupCount; ++i)
            SoundFree(project->Groups[i].Name);
        SoundFree(project->Groups);
    }
    project->Groups = nullptr;
    project->GroupCount = 0;
}

// Whatever out held is overwritten, not freed, so groups from an earlier read have to be freed
// first.
bool SoundReadProject(SoundFile& file, const char* path, SoundProject* out)
{
    *out = SoundProject{};
    uint8_t header[kSoundProjectHeaderBytes];
    if (!file.ReadExact(header, sizeof header))
        return SoundProjectRefuse(out, path, "shorter than its header");
    if (ZefLoadLe32(header) != kSoundProjectMagic)
        return SoundProjectRefuse(out, path, "not a sound project");
    uint32_t version = ZefLoadLe32(header + 4);
    // The low byte carries flags, among them the one for the name table, and takes no part in the
    // comparison.
    if ((version & 0xFFFFFF00u) != kSoundProjectVersion)
        return SoundProjectRefuse(out, path, "unknown version");
    out->Handedness = int32_t(ZefLoadLe32(header + 8));
    out->DistanceScale = SoundProjectFloat(header + 12);
    out->DopplerFactor = SoundProjectFloat(header + 16);
    out->RolloffFactor = SoundProjectFloat(header + 20);
    out->SpreadScale = SoundProjectFloat(header + 24);
    out->HFReference = int32_t(ZefLoadLe32(header + 28));
    uint32_t count = ZefLoadLe32(header + 32);
    bool hasNames = (version & kSoundProjectHasNames) != 0;
    // A table the file cannot hold is refused before it is allocated.
    if (hasNames && int64_t(count) > file.Remaining() / kSoundProjectRecordBytes)
        return SoundProjectRefuse(out, path, "more volume groups than the file holds");
    if (!hasNames && count > kSoundProjectMaxUnnamedGroups)
        return SoundProjectRefuse(out, path, "too many volume groups");
    if (count > 0) {
        auto* groups = static_cast<SoundVolumeGroup*>(SoundAlloc(sizeof(SoundVolumeGroup) * count));
        if (!groups)
            return SoundProjectRefuse(out, path, "out of memory");
        // Every group is initialised before the table is attached to the project, because a later
        // refusal frees the name of each one.
        for (uint32_t i = 0; i < count; ++i)
            groups[i] = SoundVolumeGroup{};
        out->Groups = groups;
        out->GroupCount = int32_t(count);
    }
    // Without a name table the groups still exist, with their default values.
    if (!hasNames)
        return true;
    for (uint32_t r = 0; r < count; ++r) {
        uint8_t record[kSoundProjectRecordBytes];
        if (!file.ReadExact(record, sizeof record))
            return SoundProjectRefuse(out, path, "a volume group record is cut short");
        uint32_t index = ZefLoadLe32(record);
        uint32_t length = ZefLoadLe32(record + 4);
        // The index comes from the file, so it is checked before it selects a group: with 4
        // groups, 3 is the last one accepted.
        if (index >= count)
            return SoundProjectRefuse(out, path, "a volume group index past the group count");
        // A zero length leaves the group's name as it is.
        if (length == 0)
            continue;
        if (int64_t(length) > file.Remaining())
            return SoundProjectRefuse(out, path, "a volume group name is cut short");
        auto* name = static_cast<char*>(SoundAlloc(size_t(length) + 1));
        if (!name)
            return SoundProjectRefuse(out, path, "out of memory");
        if (!file.ReadExact(name, length)) {
            // The name does not belong to a group yet, so the refusal would not free it.
            SoundFree(name);
            return SoundProjectRefuse(out, path, "a volume group name is cut short");
        }
        // The file's bytes carry no terminator; the extra byte allocated above holds it.
        name[length] = '\0';
        // An index given twice keeps its last name.
        SoundFree(out->Groups[index].Name);
        out->Groups[index].Name = name;
    }
    return true;
}
