#include "engine/sound/banks/SoundSampleChoiceInstance.h"

#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSelector.h"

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
    if (!StartChannel(e.BankId, e.Index, e.PitchRatio, false))
        return false;
    ReportPlayThrough();
    return true;
}
