/*
 * Carries sample descriptions and their bytes to a source. A buffer either borrows the bytes its
 * description points at or owns a zeroed block in m_owned, marked by kOwnsData. Create builds
 * object and block in device memory and links the node, Prepare swaps in the next description
 * without touching the list, and Release takes it all down again.
 */
#include "engine/sound/banks/SoundSampleBuffer.h"

#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <cmath>
#include <cstring>
#include <new>

// Taking off half before lrint drops the fraction: 100000 bytes of 44100 Hz stereo 16-bit sound
// (176400 bytes a second) give 566.89, then 566.39, then 566.
int32_t SoundSampleDurationMs(const SoundSampleDescription& description)
{
    uint32_t bytesPerSample = description.Format == kSoundFormatPcm16  ? 2
                              : description.Format == kSoundFormatPcm8 ? 1
                                                                       : 0;
    double perSecond = double(description.Rate) * double(description.Channels) * double(bytesPerSample);
    // An unknown format has 0 bytes per sample and ends up here too, ahead of the division.
    if (perSecond <= 0.0)
        return 0;
    return int32_t(std::lrint(double(description.Length) * 1000.0 / perSecond - 0.5));
}

SoundSampleBuffer* SoundSampleBuffer::Create(const SoundSampleDescription& description, SoundPoolList* bufferList)
{
    if (description.Channels > kSoundMaxChannels) {
        SoundSetError(kSoundShortFile);
        return nullptr;
    }
    void* block = SoundDeviceAlloc(sizeof(SoundSampleBuffer));
    if (!block) {
        SoundSetError(kSoundOutOfMemory);
        return nullptr;
    }
    auto* buffer = new (block) SoundSampleBuffer;
    buffer->m_description = description;
    if (!description.Data) {
        // At least one byte is requested, so null can be read as out of memory even for an empty
        // sample.
        buffer->m_owned = static_cast<uint8_t*>(SoundDeviceAlloc(description.Length ? description.Length : 1));
        if (!buffer->m_owned) {
            SoundSetError(kSoundSampleMemory);
            // The buffer is in no list yet, so the destructor and the block are all there is to
            // undo.
            buffer->~SoundSampleBuffer();
            SoundDeviceFree(block);
            return nullptr;
        }
        std::memset(buffer->m_owned, 0, description.Length);
        buffer->m_description.Data = buffer->m_owned;
        buffer->m_flags |= kOwnsData;
    }
    if (description.Format == kSoundFormatSpecial)
        buffer->m_flags |= kSpecialFormat;
    buffer->m_flags |= kDescribed;
    buffer->m_list = bufferList;
    if (bufferList)
        bufferList->PushUsed(&buffer->m_node);
    return buffer;
}

int32_t SoundSampleBuffer::Prepare(const SoundSampleDescription& description)
{
    if (description.Channels > kSoundMaxChannels)
        return kSoundShortFile;
    const uint8_t* data = description.Data;
    // Borrowed data replaces an owned block, which is freed at once.
    if (data) {
        SoundDeviceFree(m_owned);
        m_owned = nullptr;
        m_flags &= ~uint32_t(kOwnsData);
    } else if (m_owned && m_description.Length == description.Length) {
        data = m_owned;
    } else {
        // The old block is freed only after the new one is there: on failure the buffer keeps its
        // former description and bytes.
        auto* fresh = static_cast<uint8_t*>(SoundDeviceAlloc(description.Length ? description.Length : 1));
        if (!fresh)
            return kSoundSampleMemory;
        std::memset(fresh, 0, description.Length);
        SoundDeviceFree(m_owned);
        m_owned = fresh;
        m_flags |= kOwnsData;
        data = fresh;
    }
    m_description = description;
    m_description.Data = data;
    if (description.Format == kSoundFormatSpecial)
        m_flags |= kSpecialFormat;
    else
        m_flags &= ~uint32_t(kSpecialFormat);
    return 0;
}

void SoundSampleBuffer::Release()
{
    // Unlinking comes first, while the node inside this object still exists; nothing may touch the
    // buffer after this call.
    if (m_list)
        m_list->UnlinkUsed(&m_node);
    SoundDeviceFree(m_owned);
    this->~SoundSampleBuffer();
    SoundDeviceFree(this);
}

void SoundSampleBuffer::AddRef()
{
    if (m_refs < 0) {
        SoundSetError(kSoundUncountedRef);
        return;
    }
    ++m_refs;
}

void SoundSampleBuffer::DropRef()
{
    if (m_refs > 0)
        --m_refs;
}
