#pragma once
// The sound project file (".cpd"): the global 3-D conventions and factors every positioned sound
// uses, and the names of the volume groups the object banks refer to by index.
//
// Layout (little-endian): "PRJ2", version (0x020001xx; bit 0: a group name table follows),
// handedness word, distance scale, Doppler factor, rolloff factor, spread scale (floats), HF
// reference (hertz), group count; then group-count records {group index, name length n, n bytes}.
#include <cstdint>

class SoundFile;

constexpr uint32_t kSoundProjectMagic = 0x324A5250; // "PRJ2"
constexpr uint32_t kSoundProjectVersion = 0x02000100;
constexpr uint32_t kSoundProjectHasNames = 1;
constexpr int32_t kSoundProjectHeaderBytes = 36;

struct SoundVolumeGroup
{
    char* Name = nullptr; // zero-terminated, object-hook memory; none for an unnamed group
    int32_t Volume = 0;   // millibels
};

struct SoundProject
{
    int32_t Handedness = 0;
    float DistanceScale = 1.0f;
    float DopplerFactor = 1.0f;
    float RolloffFactor = 1.0f;
    float SpreadScale = 1.0f;
    int32_t HFReference = 5000;
    int32_t GroupCount = 0;
    SoundVolumeGroup* Groups = nullptr;
};

// Reads a project from the start of an open file; false (with one error report naming path and
// why, and nothing kept) for a short file, a wrong magic or version, or a bad group record.
bool SoundReadProject(SoundFile& file, const char* path, SoundProject* out);
// Frees the group table and names.
void SoundFreeProjectGroups(SoundProject* project);
