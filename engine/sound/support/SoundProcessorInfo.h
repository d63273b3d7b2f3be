#pragma once
// The processor record the mixer selection reads: who made the processor, its feature words and
// the flags the mixing code chooses by (MMX is required, SSE picks the wider forms). Filled once
// by IdentifyProcessor; read-only afterwards.
#include <cstdint>

struct SoundProcessorInfo
{
    char Name[49] = {};            // the brand string without leading blanks
    char Vendor[16] = "<unknown>"; // "Intel", "AMD", "Cyrix", "Via", "IDT"
    char ModelName[24] = "<unknown>";
    int32_t VendorCode = 0; // 1 Intel, 2 AMD, 3 Cyrix, 4 Centaur, 0 other
    int32_t Family = 0;
    int32_t Model = 0;
    int32_t Stepping = 0;
    int32_t Type = 0;              // leaf 1 EAX bits 12-13
    int32_t BrandIndex = 0;        // leaf 1 EBX bits 0-7
    int32_t CacheKb = 0;           // second-level cache
    uint32_t Features = 0;         // leaf 1 EDX
    uint32_t ExtendedFeatures = 0; // leaf 0x80000001 EDX
    int32_t LogicalCount = 0;
    bool Fpu = false;
    bool ConditionalMove = false;
    bool Mmx = false;
    bool Fxsave = false;
    bool Sse = false;
    bool Sse2 = false;
    bool Amd3DNow = false;
    bool Identified = false;
};

// Runs the identification once and answers the record (every flag 0 on a processor that cannot
// say).
const SoundProcessorInfo& SoundIdentifyProcessor();
// Fills a record from the words of the identification leaves (also what tests feed it).
// leaf0: max leaf, EBX, ECX, EDX; leaf1: EAX, EBX, ECX, EDX; brand: 48 bytes or none; cacheKb: the
// second-level cache as the vendor's leaves tell it (the model name depends on it).
void SoundFillProcessorInfo(SoundProcessorInfo& info, const uint32_t leaf0[4], const uint32_t leaf1[4],
                            uint32_t extendedFeatures, const char* brand, int32_t cacheKb = 0);
// The second-level cache in KB from the descriptor bytes of leaf 2 (EAX, EBX, ECX, EDX), read
// from the second byte on: the first 0x40 means none, the first byte above it names the size.
int32_t SoundCacheFromDescriptors(const uint32_t leaf2[4]);
// The model's name from the vendor's tables ("<unknown>" for anything they do not list).
const char* SoundProcessorModelName(int32_t vendorCode, int32_t family, int32_t model, int32_t stepping,
                                    int32_t brandIndex, int32_t cacheKb);
// A measured clock in MHz to the nearest usual rating (a multiple of 50, of 33 1/3 or of 25 within
// about one per cent), else unchanged.
int32_t SoundRoundClock(int32_t mhz);
