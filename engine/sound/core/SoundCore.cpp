/*
 * Owns the output device and four pools of elements, and drives the mixing from them. Initialise
 * opens the device before it fills the pools; after that the New and Release calls move an element
 * between its pool's free list and its used list, or create and destroy it when its kind has no
 * pool. The setters of the global 3-D values only store the value and raise dirty bits. RunBlocks
 * later gathers those bits into a mask, passes it to the 3-D sources and has the device mix block
 * by block. It walks the used lists, so an element takes part from the moment it is linked there
 * until its release.
 */
#include "engine/sound/core/SoundCore.h"

#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <cstddef>
#include <new>

namespace {
// Elements are told apart by pool kind; each starts with its list node.
size_t SoundCoreElementSize(int32_t kind)
{
    switch (kind) {
    case SoundCore::kPool2D:
    case SoundCore::kPool3D:
        return sizeof(SoundSource);
    case SoundCore::kPoolListeners:
        return sizeof(SoundListenerRecord);
    default:
        return sizeof(SoundEnvironment);
    }
}

// Builds the element in memory the caller already holds, so a failed allocation has to be caught
// before this point. The node's address is returned because the lists link nodes, not elements.
SoundListNode* SoundCoreConstruct(int32_t kind, void* at)
{
    switch (kind) {
    case SoundCore::kPool2D:
    case SoundCore::kPool3D:
        return &(new (at) SoundSource)->Node;
    case SoundCore::kPoolListeners:
        return &(new (at) SoundListenerRecord)->Node;
    default:
        return &(new (at) SoundEnvironment)->Node;
    }
}

template <class T> T* SoundCoreElementOf(SoundListNode* node)
{
    // The cast holds only while the node is the first member; a field put ahead of it stops the
    // build here instead of corrupting elements at run time.
    static_assert(offsetof(T, Node) == 0);
    return reinterpret_cast<T*>(node);
}

} // namespace

bool SoundCore::Initialise(const SoundPoolSizes& sizes, const SoundDeviceInitParams& params, SoundDeviceFactory factory)
{
    // A second Initialise gives back the device, storage and elements of the first, which would
    // otherwise leak.
    Shutdown();
    m_device = factory ? factory() : SoundCreateDevice();
    if (!m_device) {
        SoundSetError(kSoundOutOfMemory);
        return false;
    }
    int32_t code = m_device->Open(params);
    if (code != 0) {
        SoundSetError(code);
        SoundDestroyDevice(m_device);
        m_device = nullptr;
        return false;
    }
    // The order must match PoolKind, because the index into this array is used as the kind.
    const int32_t wanted[4] = {sizes.Sources2D, sizes.Sources3D, sizes.ListenerRecords, sizes.Environments};
    for (int32_t kind = 0; kind < 4; ++kind) {
        m_sizes[kind] = wanted[kind];
        m_lists[kind].Reset();
        // Sizes of -1 and 0 both get no storage; the value kept in m_sizes tells TakeElement which
        // of the two it was.
        if (wanted[kind] <= 0)
            continue;
        size_t elementSize = SoundCoreElementSize(kind);
        // Without this test a huge count would wrap the product, and the loop below would build
        // elements past the end of a block that is too small.
        if (size_t(wanted[kind]) > SIZE_MAX / elementSize) {
            Shutdown();
            return false;
        }
        auto* storage = static_cast<uint8_t*>(SoundDeviceAlloc(elementSize * size_t(wanted[kind])));
        if (!storage) {
            Shutdown();
            return false;
        }
        m_storage[kind] = storage;
        m_lists[kind].MakePool();
        // The counter has to be signed, since the loop ends when it falls below 0: for 3 elements
        // it builds 2, 1 and 0.
        for (int32_t i = wanted[kind] - 1; i >= 0; --i)
            m_lists[kind].PushFree(SoundCoreConstruct(kind, storage + size_t(i) * elementSize));
    }
    // Bits raised before this point are dropped, so a full update requested before Initialise has
    // to be requested again.
    m_dirty = 0;
    m_listenerDirty = 0;
    m_environmentDirty = 0;
    return true;
}

// The node does not say what it belongs to, so kind has to be the pool it came from; a wrong one
// would delete the element as another type.
void SoundCore::DestroyElement(int32_t kind, SoundListNode* node)
{
    switch (kind) {
    case kPool2D:
    case kPool3D:
        SoundDeviceDelete(SoundCoreElementOf<SoundSource>(node));
        break;
    case kPoolListeners:
        SoundDeviceDelete(SoundCoreElementOf<SoundListenerRecord>(node));
        break;
    default:
        SoundDeviceDelete(SoundCoreElementOf<SoundEnvironment>(node));
        break;
    }
}

// Also runs from Initialise when a pool cannot be filled, so it has to cope with a core that is
// only partly set up. The device goes last, because the sources shut down first still point to it.
void SoundCore::Shutdown()
{
    // A source still in use gives back its voice and frees its queue first.
    for (int32_t kind : {kPool2D, kPool3D})
        for (SoundListNode* node = m_lists[kind].FirstUsed(); node; node = node->Next)
            SoundCoreElementOf<SoundSource>(node)->Shutdown();
    for (int32_t kind = 0; kind < 4; ++kind) {
        // Elements made on demand are destroyed; pooled ones go with their storage (they hold
        // nothing of their own once shut down).
        if (!m_lists[kind].HasPool())
            while (SoundListNode* node = m_lists[kind].FirstUsed()) {
                // Unlinked before it is destroyed, as the node lies inside the memory that goes
                // away. Taking the first node each time needs no saved link.
                m_lists[kind].UnlinkUsed(node);
                DestroyElement(kind, node);
            }
        m_lists[kind].Reset();
        SoundDeviceFree(m_storage[kind]);
        m_storage[kind] = nullptr;
        // TakeElement reads -1 as made on demand, but the New calls look for a device first and so
        // still fail after a shutdown.
        m_sizes[kind] = -1;
    }
    if (m_device) {
        SoundDestroyDevice(m_device);
        m_device = nullptr;
    }
}

uint64_t SoundCore::Now() const
{
    // Counted from the device's start: a counter of 1500 with a start of 1000 gives 500.
    return m_device ? m_device->Counter() - m_device->StartCount() : 0;
}

// The element returned is in neither list; the caller has to push it on the used list or hand it
// to GiveBack. A pool of 2 serves two requests and refuses the third until an element comes back.
SoundListNode* SoundCore::TakeElement(int32_t kind)
{
    int32_t size = m_sizes[kind];
    if (size == -1) {
        void* block = SoundDeviceAlloc(SoundCoreElementSize(kind));
        if (!block) {
            SoundSetError(kSoundOutOfMemory);
            return nullptr;
        }
        return SoundCoreConstruct(kind, block);
    }
    if (size <= 0) {
        SoundSetError(kSoundPoolEmpty);
        return nullptr;
    }
    SoundListNode* node = m_lists[kind].PopFree();
    if (!node)
        SoundSetError(kSoundPoolEmpty);
    return node;
}

// The node must already be off the used list. A pooled element lies inside one shared block and
// cannot be freed alone, so the choice here has to match the way TakeElement made it.
void SoundCore::GiveBack(int32_t kind, SoundListNode* node)
{
    if (m_lists[kind].HasPool())
        m_lists[kind].PushFree(node);
    else
        DestroyElement(kind, node);
}

SoundSource* SoundCore::NewSource(int32_t kind, uint32_t flags)
{
    if (!m_device) {
        SoundSetError(kSoundPoolEmpty);
        return nullptr;
    }
    if (kind == kPool3D) {
        const SoundDeviceCaps& caps = m_device->Caps();
        // A flag passes when either path knows it: with 0x3 and 0x6 the union is 0x7, so 0x8 is
        // refused. Flags of 2-D sources are not checked here.
        uint32_t allowed = caps.Hardware3DFlags | caps.Software3DFlags;
        if ((flags & ~allowed) != 0) {
            SoundSetError(kSoundUnsupportedFlags);
            return nullptr;
        }
    }
    SoundListNode* node = TakeElement(kind);
    if (!node)
        return nullptr;
    auto* source = SoundCoreElementOf<SoundSource>(node);
    // Both fields are in place before Initialise runs, which is given nothing but the flags. The
    // source is linked only once that succeeds, so RunBlocks does not meet one whose setup failed.
    source->Is3D = kind == kPool3D;
    source->Device = m_device;
    if (!source->Initialise(flags)) {
        GiveBack(kind, node);
        return nullptr;
    }
    m_lists[kind].PushUsed(node);
    return source;
}

SoundSource* SoundCore::NewSource2D(uint32_t flags)
{
    return NewSource(kPool2D, flags);
}

SoundSource* SoundCore::NewSource3D(uint32_t flags)
{
    return NewSource(kPool3D, flags);
}

SoundListenerRecord* SoundCore::NewListenerRecord()
{
    SoundListNode* node = m_device ? TakeElement(kPoolListeners) : nullptr;
    if (!node)
        return nullptr;
    auto* record = SoundCoreElementOf<SoundListenerRecord>(node);
    // A pooled record may have had an earlier user, so it is reset before it is linked.
    record->Reset();
    m_lists[kPoolListeners].PushUsed(node);
    return record;
}

SoundEnvironment* SoundCore::NewEnvironment()
{
    SoundListNode* node = m_device ? TakeElement(kPoolEnvironments) : nullptr;
    if (!node)
        return nullptr;
    auto* environment = SoundCoreElementOf<SoundEnvironment>(node);
    int32_t code = environment->Initialise(m_device);
    if (code != 0) {
        SoundSetError(code);
        GiveBack(kPoolEnvironments, node);
        return nullptr;
    }
    m_lists[kPoolEnvironments].PushUsed(node);
    m_environmentDirty |= kSoundDirtyEnvironment;
    return environment;
}

void SoundCore::ReleaseSource2D(SoundSource* source)
{
    if (!source)
        return;
    // The source must come from NewSource2D, as nothing here checks Is3D. GiveBack has to be last,
    // because without a pool it destroys the source.
    m_lists[kPool2D].UnlinkUsed(&source->Node);
    source->Shutdown();
    GiveBack(kPool2D, &source->Node);
}

void SoundCore::ReleaseSource3D(SoundSource* source)
{
    if (!source)
        return;
    m_lists[kPool3D].UnlinkUsed(&source->Node);
    source->Shutdown();
    GiveBack(kPool3D, &source->Node);
}

void SoundCore::ReleaseListenerRecord(SoundListenerRecord* record)
{
    if (!record)
        return;
    m_lists[kPoolListeners].UnlinkUsed(&record->Node);
    // The pool mark replaces whatever change bits were still waiting in the record.
    record->Dirty = kSoundListenerInPool;
    GiveBack(kPoolListeners, &record->Node);
}

void SoundCore::ReleaseEnvironment(SoundEnvironment* environment)
{
    if (!environment)
        return;
    m_lists[kPoolEnvironments].UnlinkUsed(&environment->Node);
    environment->Release();
    // The sources' environment sends are worked out again.
    m_environmentDirty |= kSoundDirtyEnvironment;
    GiveBack(kPoolEnvironments, &environment->Node);
}

void SoundCore::SetDistanceScale(float value)
{
    // The comparison is exact, so the smallest difference counts as a change; a NaN differs even
    // from itself and raises the bits each time.
    if (value == m_distanceScale)
        return;
    m_distanceScale = value;
    m_dirty |= kSoundDirtyDistanceScale;
}

void SoundCore::SetDopplerFactor(float value)
{
    if (value == m_dopplerFactor)
        return;
    m_dopplerFactor = value;
    // Kept in step with the factor so that readers need no division: a factor of 2 gives about
    // 0.00606.
    m_dopplerRatio = value * (1.0f / 330.0f);
    m_dirty |= kSoundDirtyDoppler;
}

void SoundCore::SetSpreadScale(float value)
{
    if (value == m_spreadScale)
        return;
    m_spreadScale = value;
    m_dirty |= kSoundDirtySpreadScale;
}

void SoundCore::SetRolloffFactor(float value)
{
    if (value == m_rolloffFactor)
        return;
    m_rolloffFactor = value;
    m_dirty |= kSoundDirtyRolloff;
}

void SoundCore::SetHFReference(int32_t hertz)
{
    if (hertz == m_hfReference)
        return;
    m_hfReference = hertz;
    m_dirty |= kSoundDirtyHFReference;
}

void SoundCore::SetHandedness(int32_t word)
{
    // Only the word 1 gives -1. Going from 0 to 2 leaves the factor at 1 and raises no bit.
    float factor = word == 1 ? -1.0f : 1.0f;
    if (factor == m_handedness)
        return;
    m_handedness = factor;
    m_dirty |= kSoundDirtyHandedness;
}

bool SoundCore::SetSpeakerMode(int32_t mode, int32_t second)
{
    if (!m_device)
        return false;
    // The device is asked first; if it refuses, the caps and the dirty bits stay as they were.
    int32_t code = m_device->SetSpeakerMode(mode, second);
    if (code != 0) {
        SoundSetError(code);
        return false;
    }
    // Channels and mask belong together, one bit for each channel: 0x33 has four bits set, 0x3F
    // six. A mode not listed below keeps these stereo values.
    int32_t channels = 2;
    uint32_t mask = 3;
    switch (mode) {
    case 0:
        channels = 0;
        mask = 0;
        break;
    case 8:
        channels = 4;
        mask = 0x33;
        break;
    case 64:
    case 0x10000:
    case 0x20000:
        channels = 6;
        mask = 0x3F;
        break;
    case 128:
        channels = 8;
        mask = 0xFF;
        break;
    default:
        break;
    }
    m_device->Caps().OutputChannels = channels;
    m_device->Caps().SpeakerMask = mask;
    m_dirty |= kSoundDirtySpeakers;
    return true;
}

void SoundCore::GetSpeakerMode(int32_t* mode, int32_t* second) const
{
    // Without a device neither output is written, so the caller should give both a value
    // beforehand.
    if (m_device)
        m_device->GetSpeakerMode(mode, second);
}

void SoundCore::SetListenerPosition(SoundListenerRecord* record, const SoundVector& position)
{
    if (record)
        record->SetPosition(position);
}

void SoundCore::SetListenerVelocity(SoundListenerRecord* record, const SoundVector& velocity)
{
    if (record)
        record->SetVelocity(velocity);
}

void SoundCore::SetListenerOrientation(SoundListenerRecord* record, const SoundVector& forward, const SoundVector& up)
{
    if (record)
        record->SetOrientation(forward, up);
}

void SoundCore::RunBlocks()
{
    if (!m_device)
        return;
    uint32_t mask = 0;
    // The mask is built only on a full update. Whoever changes a global value has to request one
    // before the next block is mixed, since the bits are cleared after that block.
    if (m_dirty & kSoundDirtyFullUpdate) {
        m_dirty &= ~uint32_t(kSoundDirtyFullUpdate);
        for (SoundListNode* node = m_lists[kPoolListeners].FirstUsed(); node; node = node->Next) {
            auto* record = SoundCoreElementOf<SoundListenerRecord>(node);
            m_listenerDirty |= record->Dirty & (kSoundListenerPositionDirty | kSoundListenerVelocityDirty |
                                                kSoundListenerOrientationDirty);
            if (record->Dirty & kSoundListenerOrientationDirty)
                record->Orthonormalise();
            record->Dirty = 0;
        }
        mask = m_listenerDirty | m_environmentDirty | m_dirty;
    }
    // The first block due always updates the sources. Once a pass finds none active, the later
    // blocks of this call skip both walks and PrepareBlock.
    bool changed = true;
    // An output that never fills (a driver that takes blocks as fast as they come) still ends the
    // update: at most one buffering of blocks, and never fewer than the null output may owe.
    const SoundDeviceCaps& caps = m_device->Caps();
    // A mix buffer of 4096 with blocks of 256 gives 16 and a limit of 17; a buffer of 1024 gives
    // 4, and the limit stays at 8.
    const int32_t perBuffer = caps.OutputBlockLength > 0 ? caps.MixBufferLength / caps.OutputBlockLength : 0;
    int32_t blocksLeft = perBuffer + 1 > kMaxBlocksPerRun ? perBuffer + 1 : kMaxBlocksPerRun;
    while (blocksLeft-- > 0 && m_device->IsBlockDue()) {
        if (changed) {
            // Read once, so the 3-D and 2-D sources of one pass all get the same time.
            uint64_t now = Now();
            changed = false;
            // A source's voice mixes its block in Update; the state callback it may run must not
            // release the source, but the next link is taken first anyway.
            for (SoundListNode* node = m_lists[kPool3D].FirstUsed(); node;) {
                SoundListNode* next = node->Next;
                auto* source = SoundCoreElementOf<SoundSource>(node);
                // An inactive source still takes in a global change, but does not reach Update,
                // which mixes.
                if (mask || (source->State & kSoundSourceActiveMask))
                    source->Update3D(*this, mask);
                if (source->State & kSoundSourceActiveMask) {
                    source->Update(now);
                    changed = true;
                }
                node = next;
            }
            m_device->PrepareBlock();
            for (SoundListNode* node = m_lists[kPool2D].FirstUsed(); node;) {
                SoundListNode* next = node->Next;
                auto* source = SoundCoreElementOf<SoundSource>(node);
                if (source->State & kSoundSourceActiveMask) {
                    source->Update(now);
                    changed = true;
                }
                node = next;
            }
        }
        // Environments are processed for each block, even when the source walks were skipped.
        for (SoundListNode* node = m_lists[kPoolEnvironments].FirstUsed(); node; node = node->Next) {
            auto* environment = SoundCoreElementOf<SoundEnvironment>(node);
            environment->Commit();
            environment->Process();
        }
        m_device->MixBlock();
        AdvanceSources();
        m_listenerDirty = 0;
        m_environmentDirty = 0;
        m_dirty = 0;
        // With three blocks in one call only the first carries the changes; the others run with a
        // mask of 0.
        mask = 0;
    }
}

void SoundCore::AdvanceSources()
{
    // The device is used without a check, so this may only be called where RunBlocks has made sure
    // of one.
    const SoundDeviceCaps& caps = m_device->Caps();
    for (int32_t kind : {kPool2D, kPool3D})
        for (SoundListNode* node = m_lists[kind].FirstUsed(); node;) {
            // The state callback may not release the source, but the next link is taken first anyway.
            SoundListNode* next = node->Next;
            auto* source = SoundCoreElementOf<SoundSource>(node);
            if (source->IsActive())
                source->AdvanceBlock(caps.OutputBlockLength, caps.MixRate);
            node = next;
        }
}
