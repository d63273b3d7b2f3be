#include "engine/sound/banks/SoundSampleChoiceInstance.h"

#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSelector.h"

#include <cmath>

namespace {
// Ranges from the bank are held to what can still be heard: a volume range beyond the whole
// millibel scale or a pitch range beyond the channel's 0.01..10 adds nothing but overflow.
constexpr int32_t kSoundMaxVolumeRange = 10000;
constexpr int32_t kSoundMaxPitchRange = 12000;

int32_t SoundEntryDraw(int32_t range, int32_t limit)
{
    if (range <= 0)
        return 0;
    const int32_t r = range > limit ? limit : range;
    return SoundRandomRange(0, 2 * r) - r;
}
} // namespace

int32_t SoundSampleChoiceInstance::EntryVolume(const SoundObjectEntry& entry)
{
    const int64_t volume = int64_t(entry.Word3) + SoundEntryDraw(entry.Word5, kSoundMaxVolumeRange);
    return int32_t(volume < -20000 ? -20000 : volume > 20000 ? 20000 : volume);
}

float SoundSampleChoiceInstance::EntryPitch(const SoundObjectEntry& entry)
{
    const int32_t cents = SoundEntryDraw(entry.Word6, kSoundMaxPitchRange);
    const float spread = cents == 0 ? 1.0f : std::exp2(float(cents) / 1200.0f);
    return spread * entry.PitchRatio;
}

SoundSampleChoiceInstance::SoundSampleChoiceInstance(SoundObject* object, SoundSelector* selector, bool ownsSelector)
    : SoundChannelsInstance(object, false), m_selector(selector), m_ownsSelector(ownsSelector)
{
}

SoundSampleChoiceInstance::~SoundSampleChoiceInstance()
{
    DestroyAllChannels();
    if (m_ownsSelector)
        SoundSelector::Destroy(m_selector);
}

bool SoundSampleChoiceInstance::ReadyForPlayThrough() const
{
    return const_cast<SoundSampleChoiceInstance*>(this)->ChannelCount() == 0;
}

bool SoundSampleChoiceInstance::StartPlayThrough()
{
    BeginPlayThrough();
    // An object with nothing to choose from plays nothing, and that is not a failure.
    if (m_object->EntryCount <= 0)
        return true;
    if (!m_selector)
        return false;
    int32_t entry = m_selector->Next();
    if (entry < 0 || entry >= m_object->EntryCount)
        return false;
    m_lastEntry = entry;
    const SoundObjectEntry& e = m_object->Entries[entry];
    if (!StartChannel(e.BankId, e.Index, EntryPitch(e), e.EntryFlag != 0, -1, EntryVolume(e)))
        return false;
    ReportPlayThrough();
    return true;
}
