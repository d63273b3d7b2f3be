/*
 * Runs an object group by starting a child instance for each entry and treating the children as
 * its channels. StartPlayThrough draws one variation and hands it to every StartChild. From then
 * on PushParameters drives the children's updates, and UpdateChannels destroys those that have
 * stopped. The group finishes when no child and no loop is left. Children point back at this
 * instance, so they are destroyed before it goes.
 */
#include "engine/sound/banks/SoundCompositeInstance.h"

#include "engine/sound/banks/SoundChildInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSelector.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

SoundCompositeInstance::SoundCompositeInstance(SoundObject* object) : SoundInstance(object, false) {}

SoundCompositeInstance::~SoundCompositeInstance()
{
    while (m_children.Count() > 0)
        DestroyChild(ChildAt(0));
}

void SoundCompositeInstance::DestroyChild(SoundChildInstance* child)
{
    // The child leaves the set first, so nothing that walks the set meets it while it is stopped
    // and deleted.
    m_children.Remove(child);
    child->StopNow();
    SoundDelete(child);
}

SoundChildInstance* SoundCompositeInstance::StartChild(const SoundObjectEntry& entry, const SoundChildOffsets& offsets)
{
    SoundObject* part = Context().GetObject(entry.BankId, entry.Index);
    // A part is played as a sample choice; a group naming another kind (or itself) plays without it.
    if (!part || part->Kind != SoundObjectKind::SampleChoice || part == m_object) {
        SoundRecordError(kSoundNoObject);
        return nullptr;
    }
    SoundSelector* selector = SoundSelector::Create(int32_t(part->Mode), part->EntryCount);
    if (!selector) {
        SoundRecordError(kSoundOutOfMemory);
        return nullptr;
    }
    auto* child = SoundNew<SoundChildInstance>(part, selector, this, offsets);
    if (!child) {
        // With no child to take the selector, it is still this method's to destroy.
        SoundSelector::Destroy(selector);
        SoundRecordError(kSoundOutOfMemory);
        return nullptr;
    }
    const int32_t code = child->Prepare();
    SoundRecordError(code);
    // Until Insert succeeds the child is in no set, so it is deleted directly. After that,
    // failures go through DestroyChild.
    if (code < 0 || !m_children.Insert(child)) {
        if (code >= 0)
            SoundRecordError(kSoundOutOfMemory);
        SoundDelete(child);
        return nullptr;
    }
    // A negative delay counts as none; cast straight to unsigned it would become an enormous wait.
    const uint64_t delay = entry.DelayTicks > 0 ? uint64_t(entry.DelayTicks) : 0;
    if (!child->PlayAfter(delay)) {
        DestroyChild(child);
        return nullptr;
    }
    return child;
}

bool SoundCompositeInstance::StartPlayThrough()
{
    BeginPlayThrough();
    // An empty group counts as a successful play-through and starts nothing.
    if (m_object->EntryCount <= 0)
        return true;
    // One offset for every part of this play-through.
    SoundChildOffsets offsets;
    float pan = 0.0f;
    SoundVector position;
    MakeVariation(&offsets.Volume, &offsets.Pitch, &pan, &position);
    offsets.Pan = pan;
    offsets.Position = position;
    offsets.FollowParent = (m_object->Flags & kSoundObjectGroupFlag) != 0;
    bool any = false;
    // StartChild stands left of || so that every entry is tried even after one has started. The
    // play-through fails only if none does.
    for (int32_t i = 0; i < m_object->EntryCount; ++i)
        any = StartChild(m_object->Entries[i], offsets) != nullptr || any;
    if (!any)
        return false;
    ReportPlayThrough();
    return true;
}

bool SoundCompositeInstance::ReadyForPlayThrough() const
{
    // Count() cannot be called on a const set, hence the cast; nothing is changed.
    return const_cast<SoundCompositeInstance*>(this)->m_children.Count() == 0;
}

void SoundCompositeInstance::UpdateChannels()
{
    if (State() == kSoundInstanceRunning && !IsPaused()) {
        // Runs backwards because DestroyChild removes members from the set. A paused child is kept
        // even if its state is stopped.
        for (int32_t i = m_children.Count() - 1; i >= 0; --i) {
            SoundChildInstance* child = ChildAt(i);
            if (child->State() == kSoundInstanceStopped && !child->IsPaused())
                DestroyChild(child);
        }
        if (m_children.Count() == 0 && LoopsLeft() == 0)
            SetState(kSoundInstanceFinished);
    }
    if (State() == kSoundInstanceFinished && !IsPaused()) {
        // Parts a stop left behind go with the play-through.
        while (m_children.Count() > 0)
            DestroyChild(ChildAt(0));
        SetState(kSoundInstanceStopped);
        NotifyEvent(kSoundEventFinished);
    }
}

bool SoundCompositeInstance::PushParameters()
{
    // The parts run their own updates: delayed starts, ended channels, and this instance's
    // changes as theirs.
    bool result = true;
    // The changes are read once and marked on each child before its Update, so that the child
    // recomputes its totals from this instance's new values in the same pass.
    const uint32_t changes = DirtyBits();
    for (int32_t i = 0; i < m_children.Count(); ++i) {
        SoundChildInstance* child = ChildAt(i);
        child->MarkDirty(changes);
        result = child->Update() && result;
    }
    return result;
}

void SoundCompositeInstance::PauseChannels(bool on)
{
    for (int32_t i = 0; i < m_children.Count(); ++i)
        ChildAt(i)->SetPaused(on);
}

void SoundCompositeInstance::StopNow()
{
    // The children are stopped but stay in the set; UpdateChannels or the destructor destroys them
    // later.
    for (int32_t i = 0; i < m_children.Count(); ++i)
        ChildAt(i)->StopNow();
    SoundInstance::StopNow();
}

void SoundCompositeInstance::StopChannelsOfSample(int32_t sampleBankId)
{
    for (int32_t i = 0; i < m_children.Count(); ++i)
        ChildAt(i)->StopChannelsOfSample(sampleBankId);
}
