#pragma once
// The instance of a sample-choice object: each play-through plays the one entry its selector
// picks; the next play-through waits until that one has ended.
#include "engine/sound/banks/SoundChannelsInstance.h"

class SoundSelector;
struct SoundObjectEntry;

class SoundSampleChoiceInstance : public SoundChannelsInstance
{
public:
    // ownsSelector: the selector goes with the instance (a shared one stays with the object).
    SoundSampleChoiceInstance(SoundObject* object, SoundSelector* selector, bool ownsSelector);
    ~SoundSampleChoiceInstance() override;

    SoundSampleChoiceInstance* AsSampleChoice() override { return this; }
    bool Pause()
    {
        SetPaused(true);
        return true;
    }
    // The entry the last play-through played (-1 before the first).
    int32_t LastEntry() const { return m_lastEntry; }
    // What an entry's channel starts with: its volume offset plus a draw from its random volume
    // range (millibels), and its pitch factor times a draw from its random pitch range (cents).
    static int32_t EntryVolume(const SoundObjectEntry& entry);
    static float EntryPitch(const SoundObjectEntry& entry);

protected:
    bool StartPlayThrough() override;
    bool ReadyForPlayThrough() const override;

private:
    SoundSelector* m_selector;
    bool m_ownsSelector;
    int32_t m_lastEntry = -1;
};
