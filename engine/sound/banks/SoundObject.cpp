/*
 * Creates, tracks and destroys the playing instances of one sound object. CreateInstance hands out
 * instances that stay in m_trackedInstances until ReleaseInstance, while AutoPlay starts instances
 * that no caller holds and that Update deletes once they have stopped. Either way the object joins
 * its owner's active set, and Update takes it out when neither instance set has anything left.
 * Effect properties live in a separate record, for 3-D objects only.
 */
#include "engine/sound/banks/SoundObject.h"

#include "engine/sound/banks/SoundCompositeInstance.h"
#include "engine/sound/banks/SoundEffectRecord.h"
#include "engine/sound/banks/SoundLayeredInstance.h"
#include "engine/sound/banks/SoundObjectBank.h"
#include "engine/sound/banks/SoundSampleChoiceInstance.h"
#include "engine/sound/banks/SoundSampleGroupInstance.h"
#include "engine/sound/banks/SoundSelector.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

namespace {
// Takes member 0 until the set is empty, so removal cannot upset an index, and stops each instance
// before deleting it.
void SoundObjectDestroyAll(SoundPointerSet& set)
{
    while (set.Count() > 0) {
        auto* instance = static_cast<SoundInstance*>(set.MemberAt(0));
        set.Remove(instance);
        instance->StopNow();
        SoundDelete(instance);
    }
}

void SoundObjectRemove(SoundPointerSet& set, SoundInstance* instance)
{
    // Deletes only what was really in the set, so an instance that has already been taken out is
    // not deleted again.
    if (set.Remove(instance))
        SoundDelete(instance);
}
} // namespace

SoundObject::~SoundObject()
{
    // The callback comes first, while the object and its instances are still whole.
    if (Callback && (CallbackMask & kSoundEventObjectDestroyed))
        Callback(this, BankId, Index, kSoundEventObjectDestroyed, 0, 0, CallbackUser);
    // Instances go before the selector and the entries, because auto-played ones use
    // SharedSelector without owning it and layered ones read Entries.
    SoundObjectDestroyAll(m_trackedInstances);
    SoundObjectDestroyAll(m_autoInstances);
    SoundSelector::Destroy(SharedSelector);
    SoundDelete(Params3D);
    SoundDelete(Params2D);
    SoundFree(EntryTable);
    SoundFree(Entries);
    SoundFree(Envelope);
    SoundFree(Name);
    SoundDelete(Attachment);
}

bool SoundObject::SetEffectProperty(const ZefGuid& set, uint32_t property, const void* value, uint32_t size)
{
    if (!Is3D() || !Params3D)
        return false;
    // The record is created by the first write, so an object whose effects are never set carries
    // none.
    if (!Attachment) {
        Attachment = SoundNew<SoundEffectRecord>(set == kSoundEaxSourceSet);
        if (!Attachment) {
            SoundRecordError(kSoundOutOfMemory);
            return false;
        }
    }
    return Attachment->SetProperty(property, value, size);
}

bool SoundObject::GetEffectProperty(const ZefGuid& set, uint32_t property, void* value, uint32_t size) const
{
    if (!Is3D() || !Params3D)
        return false;
    // With nothing written yet, a temporary record answers with its initial values, and the object
    // stays unchanged.
    if (!Attachment)
        return SoundEffectRecord(set == kSoundEaxSourceSet).GetProperty(property, value, size);
    return Attachment->GetProperty(property, value, size);
}

// Builds the instance class that matches Kind. The caller still has to insert it into a set and
// call Prepare. An object without a context cannot be played.
SoundInstance* SoundObject::NewInstance(bool autoPlay)
{
    if (!Context) {
        SoundRecordError(kSoundNotPlayable);
        return nullptr;
    }
    switch (Kind) {
    case SoundObjectKind::SampleChoice: {
        // Nothing to choose from: an instance that plays nothing needs no selector.
        if (EntryCount <= 0)
            return SoundNew<SoundSampleChoiceInstance>(this, nullptr, false);
        // Auto-played instances share one selector, so successive plays carry on the same sequence
        // of choices; an instance made for a caller gets its own.
        if (!SharedSelector)
            SharedSelector = SoundSelector::Create(int32_t(Mode), EntryCount);
        if (!SharedSelector)
            return nullptr;
        if (autoPlay)
            return SoundNew<SoundSampleChoiceInstance>(this, SharedSelector, false);
        SoundSelector* own = SoundSelector::Create(int32_t(Mode), EntryCount);
        if (!own)
            return nullptr;
        SoundInstance* instance = SoundNew<SoundSampleChoiceInstance>(this, own, true);
        // The instance owns the selector passed with true, so it is destroyed here only when no
        // instance came to be.
        if (!instance)
            SoundSelector::Destroy(own);
        return instance;
    }
    case SoundObjectKind::SampleGroup:
        return SoundNew<SoundSampleGroupInstance>(this);
    case SoundObjectKind::Layered:
        return SoundNew<SoundLayeredInstance>(this);
    case SoundObjectKind::ObjectGroup:
        return SoundNew<SoundCompositeInstance>(this);
    }
    SoundRecordError(kSoundNotPlayable);
    return nullptr;
}

// Safe to repeat, since an object already in the set is not inserted twice. A failed insert is
// recorded but does not undo the instance.
void SoundObject::MarkActive()
{
    if (Owner && !Owner->ActiveObjects().Contains(this) && !Owner->ActiveObjects().Insert(this))
        SoundRecordError(kSoundOutOfMemory);
}

SoundInstance* SoundObject::CreateInstance()
{
    SoundInstance* instance = NewInstance(false);
    if (!instance) {
        SoundRecordError(kSoundOutOfMemory);
        return nullptr;
    }
    // The instance is in the set before Prepare runs, so a failed preparation can use the ordinary
    // removal, which also deletes it.
    if (!m_trackedInstances.Insert(instance)) {
        SoundDelete(instance);
        SoundRecordError(kSoundOutOfMemory);
        return nullptr;
    }
    int32_t code = instance->Prepare();
    SoundRecordError(code);
    // Only a negative code is a failure; with a positive one the instance is kept and handed out.
    if (code < 0) {
        SoundObjectRemove(m_trackedInstances, instance);
        return nullptr;
    }
    MarkActive();
    return instance;
}

void SoundObject::ReleaseInstance(SoundInstance* instance)
{
    // The pointer is looked up before it is used, so null, an auto-played instance or one already
    // released is ignored.
    if (!instance || !m_trackedInstances.Contains(instance))
        return;
    instance->StopNow();
    SoundObjectRemove(m_trackedInstances, instance);
}

bool SoundObject::AutoPlay()
{
    SoundInstance* instance = NewInstance(true);
    if (!instance) {
        SoundRecordError(kSoundOutOfMemory);
        return false;
    }
    if (!m_autoInstances.Insert(instance)) {
        SoundDelete(instance);
        SoundRecordError(kSoundOutOfMemory);
        return false;
    }
    int32_t code = instance->Prepare();
    if (code < 0) {
        SoundRecordError(code);
        SoundObjectRemove(m_autoInstances, instance);
        return false;
    }
    bool played = instance->Play();
    MarkActive();
    // True only for a code of exactly 0 and a successful Play. In the other cases that get this
    // far the instance stays in the set, and Update removes it once it is stopped.
    return code == 0 && played;
}

// Only stops them; deleting is left to Update, so the set does not change during the loop.
void SoundObject::StopAutoInstances()
{
    for (int32_t i = 0; i < m_autoInstances.Count(); ++i)
        static_cast<SoundInstance*>(m_autoInstances.MemberAt(i))->StopNow();
}

void SoundObject::StopAllInstances()
{
    StopAutoInstances();
    for (int32_t i = 0; i < m_trackedInstances.Count(); ++i)
        static_cast<SoundInstance*>(m_trackedInstances.MemberAt(i))->StopNow();
}

bool SoundObject::Update()
{
    bool result = true;
    int32_t alive = 0;
    // Backwards, because stopped instances are removed on the way.
    for (int32_t i = m_autoInstances.Count() - 1; i >= 0; --i) {
        auto* instance = static_cast<SoundInstance*>(m_autoInstances.MemberAt(i));
        // The call stands before &&, so every instance is updated even after one has failed.
        result = instance->Update() && result;
        // A stopped instance that is also paused is kept and counts as alive.
        if (instance->State() == kSoundInstanceStopped && !instance->IsPaused())
            SoundObjectRemove(m_autoInstances, instance);
        else
            ++alive;
    }
    // Tracked instances keep the object active even when stopped, because their holder may play
    // them again.
    if (m_trackedInstances.Count() == 0) {
        if (alive == 0 && Owner)
            Owner->ActiveObjects().Remove(this);
        return result;
    }
    for (int32_t i = 0; i < m_trackedInstances.Count(); ++i)
        result = static_cast<SoundInstance*>(m_trackedInstances.MemberAt(i))->Update() && result;
    return result;
}

// Stops only the channels that play from this sample bank; the instances stay in their sets.
void SoundObject::StopSampleBank(int32_t sampleBankId)
{
    for (int32_t i = 0; i < m_autoInstances.Count(); ++i)
        static_cast<SoundInstance*>(m_autoInstances.MemberAt(i))->StopChannelsOfSample(sampleBankId);
    for (int32_t i = 0; i < m_trackedInstances.Count(); ++i)
        static_cast<SoundInstance*>(m_trackedInstances.MemberAt(i))->StopChannelsOfSample(sampleBankId);
}
