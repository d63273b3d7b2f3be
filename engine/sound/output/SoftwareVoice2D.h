#pragma once
// The software voice of a 2-D source: its channels reach the mixer through the fixed speaker
// routing with six gains set by the source's pan or level tables, ramped over a block when they
// change.
#include "engine/sound/dsp/VoiceGains2D.h"
#include "engine/sound/output/SoftwareVoice.h"

class SoftwareVoice2D : public SoftwareVoice
{
public:
    using SoftwareVoice::SoftwareVoice;

    const VoiceGains2D& Gains() const { return m_gains; }

protected:
    void UpdateVoice(VoiceSource& source, uint32_t flags, bool firstPass) override;
    void MixPlanes(const int16_t* planes, uint32_t channels) override;

private:
    VoiceGains2D m_gains;
};
