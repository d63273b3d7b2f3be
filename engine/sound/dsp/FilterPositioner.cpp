/*
 * Turns a direction and volumes into two prepared ear filters, then runs each input block through
 * them. The setters store the inputs and call UpdateFilters, which prepares either the current
 * pair or, for a soft change, a next pair that MixBlock fades to. The lock covers these pairs and
 * the soft flag; the stored records, volumes and weights are written outside it, so setters must
 * not run at the same time as each other. The sample buffer belongs to the mixing side and carries
 * 96 past samples from block to block.
 */
#include "engine/sound/dsp/FilterPositioner.h"

#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/DspConvert.h"

#include <cmath>
#include <cstring>
#include <mutex>

FilterPositioner::FilterPositioner(int channels, int speakerMode)
    : VoicePositioner(channels), m_SpeakerMode(speakerMode)
{
}

void FilterPositioner::ResetHistory()
{
    // Only the past samples need clearing; MixBlock overwrites the rest of the buffer.
    std::memset(m_Buffer, 0, sizeof(int16_t) * kHistory);
}

void FilterPositioner::SetPosition(float azimuth, float elevation, float distance, float volume,
                                   const float earVolumes[2], bool soft, bool force)
{
    azimuth = DspClamp(DspFinite(azimuth, 0.0f), -180.0f, 180.0f);
    elevation = DspClamp(DspFinite(elevation, 0.0f), -90.0f, 90.0f);
    distance = DspFinite(distance, 1.0f);
    const EarFilter* left = nullptr;
    const EarFilter* right = nullptr;
    const bool found = DspFindDirectionFilters(m_SpeakerMode, azimuth, elevation, &left, &right) && left && right;
    bool recordsChanged = force;
    if (found && (!m_HaveRecords || std::memcmp(left, &m_Records[0], sizeof(EarFilter)) != 0))
        recordsChanged = true;
    // When the look-up finds nothing, the records of the last direction found stay in use.
    if (found) {
        m_Records[0] = *left;
        m_Records[1] = *right;
        m_HaveRecords = true;
    }
    // r is the rear share: 0.25 within 45 degrees of ahead on the horizon, 0.5 at the side, above
    // or below, 0.75 from 135 degrees back. The front weight g below then goes from 1 through 0.5
    // to 0.
    float r = (1.0f + (1.0f - std::fabs(elevation) * 0.011111111f) * (std::fabs(azimuth) * 0.011111111f - 1.0f)) / 2.0f;
    r = DspClamp(r, 0.25f, 0.75f);
    // Close sources draw towards an even split: ahead at distance 0.25, r becomes 0.375 and g
    // 0.75.
    if (distance < 0.5f)
        r = 0.5f + 2.0f * DspClamp(distance, 0.0f, 0.5f) * (r - 0.5f);
    const float g = (0.75f - r) * 2.0f;
    const float ev0 = earVolumes ? SaneVolume(earVolumes[0]) : 1.0f;
    const float ev1 = earVolumes ? SaneVolume(earVolumes[1]) : 1.0f;
    volume = SaneVolume(volume);
    if (force || volume != m_Volume || ev0 != m_EarVolume[0] || ev1 != m_EarVolume[1] || g != m_FrontWeight) {
        m_Volume = volume;
        m_EarVolume[0] = ev0;
        m_EarVolume[1] = ev1;
        m_FrontWeight = g;
        m_RearWeight = 1.0f - g;
    } else if (!recordsChanged) {
        return;
    }
    UpdateFilters(soft);
}

void FilterPositioner::SetVolume(float volume, const float earVolumes[2], bool soft)
{
    volume = SaneVolume(volume);
    // Null keeps the present ear volumes here, while in SetPosition it means 1.
    const float ev0 = earVolumes ? SaneVolume(earVolumes[0]) : m_EarVolume[0];
    const float ev1 = earVolumes ? SaneVolume(earVolumes[1]) : m_EarVolume[1];
    if (volume == m_Volume && ev0 == m_EarVolume[0] && ev1 == m_EarVolume[1])
        return;
    m_Volume = volume;
    m_EarVolume[0] = ev0;
    m_EarVolume[1] = ev1;
    UpdateFilters(soft);
}

void FilterPositioner::PrepareEar(Ear& ear, float earVolume, const EarFilter& record, bool rearLouder)
{
    const float base = earVolume * m_Volume * 32767.0f;
    const auto cap = [](float v) -> int32_t {
        // The negated test also sends NaN to 0.
        if (!(v >= 0.0f))
            return 0;
        return v >= 32767.0f ? 32767 : int32_t(std::nearbyint(v));
    };
    int32_t main = 0;
    ear.rearLouder = rearLouder;
    ear.ratio = 0;
    if (m_Channels < 4) {
        main = cap(base);
        ear.silent = main == 0;
    } else {
        // The louder channel gets the filter gain and the quieter one a ratio to it, so the ratio
        // never passes 32767. Base 32767 with weights 0.75 and 0.25 gives front 24575, rear 8192
        // and ratio 10922, about a third.
        const int32_t front = cap(base * m_FrontWeight);
        const int32_t rear = cap(base * m_RearWeight);
        if (rearLouder) {
            ear.silent = rear == 0;
            ear.ratio = rear ? int16_t(front * 32767 / rear) : 0;
            main = rear;
        } else {
            ear.silent = front == 0;
            ear.ratio = front ? int16_t(rear * 32767 / front) : 0;
            main = front;
        }
    }
    // A delay of 35 splits into rounded 32 and phase 3. The rounded part moves the input pointer
    // in steps of four and the phase is built into the coefficients. With 32 the filter's first
    // read, 64 samples back, lands exactly on the buffer's start.
    const int32_t d = record.delay > kMaxDelay ? kMaxDelay : record.delay;
    ear.delay = d;
    ear.phase = d % 4;
    ear.rounded = d - ear.phase;
    BuildEarCoefficients(record, ear.phase, uint32_t(main), ear.coefficients);
}

void FilterPositioner::UpdateFilters(bool soft)
{
    std::lock_guard<ZefLock> hold(m_Lock);
    // A hard update also cancels a fade still waiting; a second soft one before the next block
    // just replaces its target.
    m_Soft = soft;
    Ear* set = soft ? m_Next : m_Current;
    const bool rearLouder = m_RearWeight > m_FrontWeight;
    if (!m_HaveRecords) {
        // No direction set for this output: the voice stays silent.
        set[0].silent = true;
        set[1].silent = true;
        return;
    }
    PrepareEar(set[0], m_EarVolume[0], m_Records[0], rearLouder);
    PrepareEar(set[1], m_EarVolume[1], m_Records[1], rearLouder);
}

// ramp: 0 none, 1 fade out, 2 fade in. side 0 writes channels 0 (and 2), side 1 channels 1 (and 3).
void FilterPositioner::MixEar(const Ear& ear, int side, int32_t* const buffers[4], int ramp)
{
    if (ear.silent && ramp == 0)
        return;
    const int16_t* P = m_Buffer + kHistory - ear.rounded;
    // Over 128 samples the fade out falls from 32767 by 256 a sample (0xff00 is -256) while the
    // fade in rises from 0, so the two gains sum to 32767 at each sample.
    const uint16_t g0 = ramp == 1 ? 32767 : 0;
    const uint16_t step = ramp == 1 ? 0xff00 : 256;
    if (m_Channels >= 4 && buffers[side] && buffers[side + 2]) {
        int32_t* full = ear.rearLouder ? buffers[side + 2] : buffers[side];
        int32_t* scaled = ear.rearLouder ? buffers[side] : buffers[side + 2];
        if (ramp)
            FirEarFrontRearRamp(P, ear.coefficients, ear.phase, 32, full, scaled, ear.ratio, g0, step);
        else
            FirEarFrontRear(P, ear.coefficients, ear.phase, 32, full, scaled, ear.ratio);
    } else if (buffers[side]) {
        if (ramp)
            FirEarRamp(P, ear.coefficients, ear.phase, 32, buffers[side], g0, step);
        else
            FirEar(P, ear.coefficients, ear.phase, 32, buffers[side]);
    }
}

void FilterPositioner::MixBlock(const int16_t* block, int32_t* const buffers[4])
{
    // The new samples must follow the history before any filtering, since the filters read across
    // the join.
    std::memcpy(m_Buffer + kHistory, block, sizeof(int16_t) * kBlock);
    {
        std::lock_guard<ZefLock> hold(m_Lock);
        if (m_Soft) {
            m_Soft = false;
            // The old pair must fade out before the next pair overwrites it; both passes read the
            // same input and add into the same buffers.
            for (int side = 0; side < 2; ++side)
                if (!m_Current[side].silent)
                    MixEar(m_Current[side], side, buffers, 1);
            m_Current[0] = m_Next[0];
            m_Current[1] = m_Next[1];
            for (int side = 0; side < 2; ++side)
                if (!m_Current[side].silent)
                    MixEar(m_Current[side], side, buffers, 2);
        } else {
            for (int side = 0; side < 2; ++side)
                MixEar(m_Current[side], side, buffers, 0);
        }
    }
    // Done even when both ears are silent, so a voice that becomes audible again filters its true
    // recent input.
    std::memmove(m_Buffer, m_Buffer + kBlock, sizeof(int16_t) * kHistory);
}
