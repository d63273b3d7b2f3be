/*
 * Reduces the state of the land to one CRC by feeding it through a small buffering writer as
 * 32-bit words. The frames go first, then the land-remaining counts, then the heightmap samples.
 * The order of the words is part of the result, so machines that compare values must run the same
 * sequence. The final Flush is required, as it adds the words still waiting in the buffer.
 */
#include "code/brantle/land/LandChecksum.h"

#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandFrame.h"
#include "engine/runtime/base/ZefHelpCrc.h"
#include "engine/runtime/base/ZefLittleEndian.h"

#include <cstring>

namespace {

// The words go to the checksum in batches: a call per word costs more than its four bytes. The
// checksum of the bytes in turn is the same however they are split.
struct Crc
{
    uint32_t Value = 0;
    uint8_t Pending[4096];
    size_t Count = 0;

    void Word(uint32_t word)
    {
        // The buffer size is a multiple of 4, so exactly 1024 words fit before a flush.
        if (Count + 4 > sizeof Pending)
            Flush();
        ZefStoreLe32(Pending + Count, word);
        Count += 4;
    }
    void Float(float value)
    {
        uint32_t bits;
        // The bit pattern is taken, not the numeric value, so 0.0 and -0.0 give different
        // checksums.
        std::memcpy(&bits, &value, sizeof bits);
        Word(bits);
    }
    void Words(const MFieldArray<uint32_t>& words)
    {
        // The count goes first so that neighbouring arrays cannot trade elements unnoticed: {1},
        // {2, 3} differs from {1, 2}, {3}.
        Word(words.GetCount());
        for (uint32_t i = 0; i < words.GetCount(); ++i)
            Word(words[i]);
    }
    uint32_t Flush()
    {
        Value = ZefHelp::Crc::Update(Value, Pending, Count);
        Count = 0;
        return Value;
    }
};

} // namespace

uint32_t ComputeLandChecksum()
{
    Crc crc;
    const uint32_t frames = GetLandFrameCount();
    crc.Word(frames);
    for (uint32_t index = 0; index < frames; ++index) {
        const LandFramePseudoEntity* handle = GetLandFrame(index);
        const LandFrame* frame = handle != nullptr ? handle->GetFrame() : nullptr;
        if (frame == nullptr) {
            crc.Word(0xFFFFFFFFu); // a removed frame keeps its place in the order
            continue;
        }
        crc.Word(index);
        // The three sizes share one word, eight bits each: 32 by 16 by 32 gives 0x201020.
        crc.Word(uint32_t(frame->m_XSize) | uint32_t(frame->m_YSize) << 8 | uint32_t(frame->m_ZSize) << 16);
        crc.Words(frame->m_BitArray);
        crc.Words(frame->m_RLEVoxelData);
        for (const auto& row : frame->m_Transform.R.m)
            for (const float element : row)
                crc.Float(element);
        crc.Float(frame->m_Transform.T.x);
        crc.Float(frame->m_Transform.T.y);
        crc.Float(frame->m_Transform.T.z);
    }
    const LandscapeState& state = GetLandscapeState();
    // CodeCount itself is included, and kMaxLandCodes caps the index.
    for (uint32_t code = 0; code <= state.CodeCount && code <= kMaxLandCodes; ++code)
        crc.Word(state.LandRemaining[code]);
    if (const HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity()) {
        for (uint32_t row = 0; row < uint32_t(kHeightmapRows); ++row)
            for (uint32_t column = 0; column < uint32_t(kHeightmapColumns); ++column)
                crc.Float(heightmap->GetHeight(column, row));
    }
    return crc.Flush();
}
