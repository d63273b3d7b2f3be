#pragma once
// The processor record the mixer selection reads: who made the processor, its feature words and
// the flags the mixing code chooses by (MMX is required, SSE picks the wider forms). Filled once
// by IdentifyProcessor; read-only afterwards.
#include <cstdint>

struct SoundProcessorInfo
{
    char Name[49] = {};            // the brand string without leading blanks
    char Vendor[16] = "<unknown>"; // "Intel", "AMD", "Cyrix", "Via", "IDT"
    int32_t VendorCode = 0;        // 1 Intel, 2 AMD, 3 Cyrix, 4 Centaur, 0 other
    int32_t Family = 0;
    int32_t Model = 0;
    int32_t Stepping = 0;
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
// leaf0: max leaf, EBX, ECX, EDX; leaf1: EAX, EBX, ECX, EDX; brand: 48 bytes or none.
void SoundFillProcessorInfo(SoundProcessorInfo& info, const uint32_t leaf0[4], const uint32_t leaf1[4],
                            uint32_t extendedFeatures, const char* brand);
// A measured clock in MHz to the nearest usual rating (a multiple of 50, of 33 1/3 or of 25 within
// about one per cent), else unchanged.
int32_t SoundRoundClock(int32_t mhz);
