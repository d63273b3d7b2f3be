#pragma once
// What the Gribs' voices need of the sound runtime: a sound made by name (speech as
// "bank.phrase", or a plain sound such as the landing's "Thud"), placed, played, asked whether it
// still plays and released, and the lip-sync table of a speech bank's sample. The audio service installs it while it
// runs; without it no Grib speaks.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

// One mouth shape of a lip-sync table: shape 0 rest, 1-8 "A", "Cons", "EI", "FV", "L", "MBP",
// "O", "QUW"; from the frame on, in rising frame order.
struct LipSyncEntry
{
    int32_t Shape;
    uint16_t Frame;
};

class GribVoice
{
public:
    // A handle of 0 or above, -1 when the sound cannot be made.
    virtual int32_t CreateSpeech(const char* name) = 0;
    virtual void PlaceSpeech(int32_t speech, const XVector3& position) = 0;
    virtual void PlaySpeech(int32_t speech) = 0;
    virtual bool IsSpeechPlaying(int32_t speech) = 0;
    virtual void ReleaseSpeech(int32_t speech) = 0;
    // The table for the bank and the speech's sample; false when there is none.
    virtual bool FindLipSync(uint8_t bank, int32_t speech, std::vector<LipSyncEntry>* table) = 0;

protected:
    ~GribVoice() = default;
};

void ZNSetGribVoice(GribVoice* voice);
GribVoice* ZNGetGribVoice();
