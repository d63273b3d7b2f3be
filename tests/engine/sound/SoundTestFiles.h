#pragma once
// Sound files for the tests, made by the tests: writers of project, sample-bank and object-bank
// bytes, and a set of in-memory files that the runtime opens through its file hooks by name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using SoundBytes = std::vector<uint8_t>;

// Little-endian appenders.
void SoundPut32(SoundBytes& out, uint32_t value);
void SoundPutFloat(SoundBytes& out, float value);
void SoundPutText(SoundBytes& out, const std::string& text);
void SoundPadTo(SoundBytes& out, size_t alignment);

struct SoundTestGroup
{
    uint32_t Index;
    std::string Name;
};

struct SoundTestProject
{
    uint32_t Version = 0x02000101;
    int32_t Handedness = 0;
    float DistanceScale = 1.0f;
    float DopplerFactor = 1.0f;
    float RolloffFactor = 1.0f;
    float SpreadScale = 1.0f;
    int32_t HFReference = 5000;
    uint32_t GroupCount = 0; // written as given; records as listed
    std::vector<SoundTestGroup> Groups;
};
SoundBytes SoundWriteProject(const SoundTestProject& project);

struct SoundTestSample
{
    uint32_t Format = 1;
    uint32_t Channels = 1;
    uint32_t Rate = 22050;
    uint32_t LoopStart = 0;
    uint32_t LoopEnd = 0;
    SoundBytes Data;
    std::string Name; // written when the bank has a name table
};

struct SoundTestSampleBank
{
    uint32_t Flags = 0; // streamed (2), names (0x10)
    uint32_t Alignment = 2048;
    int32_t Id = 1;
    std::vector<SoundTestSample> Samples;
};
// Sample data are laid one after another from the data start, each at a multiple of 16.
SoundBytes SoundWriteSampleBank(const SoundTestSampleBank& bank);

struct SoundTestEntry
{
    int32_t BankId = 1;
    int32_t Index = 0;
    int32_t Third = 0;
    int32_t PitchCents = 0;
    int32_t SlotB = 0;
    int32_t SlotA = 0;
    float Delay = 0.0f;
    // Sample choice: the entry's flags (bit 0: its sample loops), random volume range
    // (millibels) and random pitch range (cents).
    uint32_t EntryFlags = 0;
    int32_t VolumeRange = 0;
    int32_t PitchRange = 0;
};

struct SoundTestObject
{
    uint32_t Flags = 0;
    int32_t VolumeGroup = -1;
    int32_t Volume = 0;
    float MinDelay = 0.0f;
    float MaxDelay = 0.0f;
    int32_t PitchCents = 0;
    float Pan = 0.0f;
    float PanSpread = 0.0f;
    int32_t LoopCount = 0;
    float MaxDistance = 100.0f;
    float Spread = 1.0f; // a 3-D object's spread value
    std::vector<SoundTestEntry> Entries;
    std::vector<std::pair<int32_t, int32_t>> Envelope;
    std::string Name; // written when the bank has names
};

struct SoundTestObjectBank
{
    uint32_t Version = 0x02000001;
    int32_t Id = 1;
    std::vector<SoundTestObject> Objects;
};
SoundBytes SoundWriteObjectBank(const SoundTestObjectBank& bank);

// In-memory files behind the runtime's file hooks while the object lives.
class SoundMemoryFiles
{
public:
    SoundMemoryFiles();
    ~SoundMemoryFiles();
    SoundMemoryFiles(const SoundMemoryFiles&) = delete;
    SoundMemoryFiles& operator=(const SoundMemoryFiles&) = delete;

    void Put(const std::string& path, SoundBytes bytes);
    int32_t OpenCount() const;
    // Reads fail after this many more bytes (-1: never).
    void FailReadsAfter(int64_t bytes);
};
