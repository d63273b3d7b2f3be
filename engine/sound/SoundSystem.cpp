/*
 * Runs the sound runtime from project load to shutdown. Loading a project merges its file's values
 * into the settings and opens the output; banks can be loaded after that, and a periodic update
 * advances the object banks, the housekeeping and the mixing. Sample banks are refreshed by the
 * streaming thread, or by that update when there is no thread, so loading and unloading change
 * their array under the streaming lock. Failed loads and lookups come back as false, -1 or null,
 * with many of them also recorded as a code or reported as text. Shutdown stops the streaming
 * service before it takes anything apart.
 */
#include "engine/sound/SoundSystem.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/banks/SoundEffectRecord.h"
#include "engine/sound/support/SoundBlockPools.h"
#include "engine/sound/support/SoundResult.h"

#include <cmath>
#include <cstring>
#include <mutex>

void SoundGetVersion(SoundVersion* out)
{
    if (out)
        *out = SoundVersion{2, 23, 0, "Release", "Linux", 0};
}

// The zones follow the listener through this call. SoundSystem::SetListenerPosition goes to the
// core and makes no call to UpdateReverbZones.
void SoundListenerHolder::SetPosition(const SoundVector& position)
{
    m_record->SetPosition(position);
    m_system->UpdateReverbZones(position);
}

void SoundListenerHolder::SetVelocity(const SoundVector& velocity)
{
    m_record->SetVelocity(velocity);
}

void SoundListenerHolder::SetOrientation(const SoundVector& forward, const SoundVector& up)
{
    m_record->SetOrientation(forward, up);
}

SoundSystem::SoundSystem(SoundAllocateFn objectAllocate, SoundFreeFn objectFree, SoundAllocateFn deviceAllocate,
                         SoundFreeFn deviceFree)
{
    // One missing object hook counts as both missing here, so the pools replace the pair as a
    // whole and a lone hook is never combined with them.
    if ((!objectAllocate || !objectFree) && deviceAllocate && deviceFree)
        SoundBlockPools::InstallAsObjectAllocator(deviceAllocate, deviceFree);
    else
        SoundSetAllocator(objectAllocate, objectFree);
    SoundSetDeviceAllocator(deviceAllocate, deviceFree);
}

// Shutdown returns at once when no project is running, so Stop is called here for that case too,
// while the members and this class's ThreadStep still exist.
SoundSystem::~SoundSystem()
{
    Shutdown();
    Stop();
    m_listeners.Clear();
    m_sampleBanks.Clear();
    m_objectBanks.Clear();
}

// Copies the settings, builds the folder prefix, reads the project file over the settings and
// hands the result to StartOutput. A second project needs a Shutdown first.
bool SoundSystem::LoadProject(const char* name, const SoundSettings& settings)
{
    if (m_running) {
        ZefReportError("sound: a project is already loaded\n");
        return false;
    }
    m_settings = settings;
    const char* folder = settings.Folder;
    const char* separator = settings.Separator ? settings.Separator : "";
    m_folder[0] = '\0';
    if (folder) {
        size_t length = std::strlen(folder);
        // An empty folder counts as ended, so no separator is added that would turn a relative
        // path into a rooted one. With the separator "/", "data" becomes "data/" while "data/"
        // stays as it is.
        bool ends = length == 0 || folder[length - 1] == '/' || folder[length - 1] == ':' || folder[length - 1] == '\\';
        size_t total = length + (ends ? 0 : std::strlen(separator));
        // The limit counts the separator but not the terminator, for which m_folder has one byte
        // more.
        if (total > kMaxFolder) {
            ZefReportError("sound: the sound folder's path is too long\n");
            return false;
        }
        std::memcpy(m_folder, folder, length);
        if (!ends)
            std::memcpy(m_folder + length, separator, std::strlen(separator));
        m_folder[total] = '\0';
    }
    SoundStreamSettings stream;
    stream.BlockSize = settings.StreamBlockSize;
    stream.BlocksPerStream = settings.BlocksPerStream;
    stream.BufferCount = settings.StreamBuffers;
    stream.RaisePriority = settings.RaisePriority != 0;
    stream.Callback = settings.StreamCallback;
    stream.CallbackWord = settings.StreamCallbackWord;
    TakeSettings(stream);

    char path[kSoundMaxPath + 1];
    SoundFile file;
    if (!SoundBuildPath(m_folder, name ? name : "", ".cpd", path, sizeof path)) {
        ZefReportError("sound: the project's path is too long\n");
        return false;
    }
    if (!file.Open(path)) {
        ZefReportErrorF("sound: project \"%s\" cannot be opened", path);
        return false;
    }
    SoundProject project;
    if (!SoundReadProject(file, path, &project))
        return false;
    file.Close();
    // The project's values replace whatever the caller set in these fields. The group array goes
    // along by pointer, and from here StartOutput is responsible for it: it keeps the array on
    // success and frees it on failure.
    m_settings.DistanceScale = project.DistanceScale;
    m_settings.RolloffFactor = project.RolloffFactor;
    m_settings.DopplerFactor = project.DopplerFactor;
    m_settings.Handedness = project.Handedness;
    m_settings.SpreadScale = project.SpreadScale;
    m_settings.HFReference = project.HFReference;
    m_settings.VolumeGroupCount = project.GroupCount;
    m_settings.VolumeGroups = project.Groups;
    // The caller's folder string need not outlive this call, so the kept settings point at the
    // member copy.
    m_settings.Folder = m_folder;
    return StartOutput(m_settings);
}

// Opens the output and takes over the volume groups. On each return settings.VolumeGroups is null:
// the array has either moved to m_groups or been freed.
bool SoundSystem::StartOutput(SoundSettings& settings)
{
    SoundDeviceInitParams params;
    params.Software2DVoices = settings.Software2DVoices;
    params.Software3DVoices = settings.Software3DVoices;
    params.NoHardware = settings.NoHardware;
    params.DeviceId = settings.OutputDeviceId;
    params.Window = settings.Window;
    params.OutputKind = settings.OutputKind;
    // The buffer length needs the device's mix rate: the default caps stand for it until it opens.
    SoundDeviceCaps defaults;
    // Half a frame is taken off before rounding so that a fraction is dropped: 882.9 becomes 882.4
    // and then 882. The range test keeps NaN, negative and huge lengths out of the integer
    // conversion; they give 0, which the next step raises to the default block length.
    float frames = float(defaults.MixRate) * settings.BlockLength;
    int32_t length = frames > 0.5f && frames < 1.0e9f ? int32_t(std::lrint(frames - 0.5f)) : 0;
    params.BufferLength = length < defaults.OutputBlockLength ? defaults.OutputBlockLength : length;
    SoundPoolSizes sizes;
    sizes.Sources2D = settings.Source2DPoolSize;
    sizes.Sources3D = settings.Source3DPoolSize;
    sizes.ListenerRecords = settings.ListenerPoolSize;
    sizes.Environments = settings.EnvironmentPoolSize;
    // A false Start is a failure only if the service is not active either; one that is already
    // active will do.
    if (!Start(0, 0) && !IsActive()) {
        SoundProject dropped{};
        dropped.Groups = settings.VolumeGroups;
        dropped.GroupCount = settings.VolumeGroupCount;
        SoundFreeProjectGroups(&dropped);
        settings.VolumeGroups = nullptr;
        return false;
    }
    bool ok = m_core.Initialise(sizes, params, settings.Device);
    SoundCheckResult();
    // Without a device of the caller's, the first attempt already used the default, so there is
    // nothing to fall back to.
    if (!ok && settings.Device) {
        ZefReportError("sound: the audio output could not be opened; sounds play silently\n");
        ok = m_core.Initialise(sizes, params, nullptr);
        SoundCheckResult();
    }
    // The service was started above, so it has to be stopped again before the load is given up.
    if (!ok) {
        Stop();
        SoundProject dropped{};
        dropped.Groups = settings.VolumeGroups;
        dropped.GroupCount = settings.VolumeGroupCount;
        SoundFreeProjectGroups(&dropped);
        settings.VolumeGroups = nullptr;
        settings.VolumeGroupCount = 0;
        ZefReportError("sound: the output could not be opened\n");
        return false;
    }
    m_environmentStore.Initialise();
    m_settingsByteB = settings.SettingsByteB;
    // The capabilities are those of the opened device, so the flags below can be worked out only
    // after Initialise has succeeded.
    const SoundDeviceCaps& caps = m_core.Device()->Caps();
    uint32_t flags3D = caps.Hardware3DFree > 0 ? caps.Hardware3DFlags : caps.Software3DFlags;
    // Keeps a single positioner bit, the lowest one offered: flags holding both 0x200000 and
    // 0x400000 give 0x200000, and flags with none of the three give 0.
    uint32_t positioner = (flags3D & 0x100000)   ? 0x100000
                          : (flags3D & 0x200000) ? 0x200000
                          : (flags3D & 0x400000) ? 0x400000
                                                 : 0;
    m_default3DFlags = positioner | (m_settingsByteB ? 0x802403u : 0x800483u);
    uint32_t flags2D;
    // The hardware flags count only with a free voice and all bits of 0x10003 present; 0x10002
    // fails the test. The software flags come next, and if those are 0 the hardware flags are used
    // after all.
    if (caps.Hardware2DFree > 0 && (caps.Hardware2DFlags & 0x10003) == 0x10003)
        flags2D = caps.Hardware2DFlags;
    else
        flags2D = caps.Software2DFlags ? caps.Software2DFlags : caps.Hardware2DFlags;
    m_default2DFlags = flags2D & 0x10403;
    m_frequency = caps.CounterFrequency;
    m_groups = settings.VolumeGroups;
    m_groupCount = settings.VolumeGroupCount;
    // Leaves m_groups as the one owner. The settings passed in are m_settings, so Settings() shows
    // no groups after a load; VolumeGroups() does.
    settings.VolumeGroups = nullptr;
    m_blockLength = settings.BlockLength;
    m_listenerPoolSize = settings.ListenerPoolSize;
    m_listener = nullptr;
    m_running = true;
    // The output already counts as running here: the outcome of these setters does not change the
    // return value.
    m_core.SetDistanceScale(settings.DistanceScale);
    SoundCheckResult();
    m_core.SetSpreadScale(settings.SpreadScale);
    SoundCheckResult();
    m_core.SetRolloffFactor(settings.RolloffFactor);
    SoundCheckResult();
    m_core.SetDopplerFactor(settings.DopplerFactor);
    SoundCheckResult();
    m_core.SetHandedness(settings.Handedness);
    SoundCheckResult();
    m_core.SetHFReference(settings.HFReference);
    SoundCheckResult();
    return true;
}

// The bank must be out of m_sampleBanks before this call, or never have been in it, since it is
// deleted here. Object banks hear of its id before the samples are unloaded, and the unload holds
// the lock against the streaming thread.
void SoundSystem::DestroySampleBank(SoundSampleBank* bank)
{
    for (int32_t i = 0; i < m_objectBanks.Count(); ++i)
        m_objectBanks.At(i)->SampleBankGone(bank->Id());
    std::lock_guard<std::recursive_mutex> hold(Lock());
    bank->Unload();
    SoundDelete(bank);
}

void SoundSystem::DestroyObjectBank(SoundObjectBank* bank)
{
    bank->Release();
    SoundDelete(bank);
}

int32_t SoundSystem::LoadSampleBank(const char* name, int32_t)
{
    if (!m_running) {
        SoundRecordError(kSoundNoBank);
        return -1;
    }
    auto* bank = SoundNew<SoundSampleBank>(this, &m_core.BufferList());
    if (!bank) {
        SoundRecordError(kSoundOutOfMemory);
        return -1;
    }
    // The file is read before the lock is taken, so the streaming thread waits only for the
    // insertion.
    int32_t code = bank->Load(m_folder, name);
    // The code is recorded whatever it is, but only a negative one drops the bank.
    SoundRecordError(code);
    if (code < 0) {
        SoundDelete(bank);
        return -1;
    }
    SoundSampleBank* replaced = nullptr;
    bool inserted;
    {
        // The streaming thread walks the banks: the array changes under the lock.
        std::lock_guard<std::recursive_mutex> hold(Lock());
        inserted = m_sampleBanks.Insert(bank, &replaced);
    }
    if (!inserted) {
        SoundRecordError(kSoundOutOfMemory);
        DestroySampleBank(bank);
        return -1;
    }
    // The replaced bank has left the array by now, so the streaming thread can no longer reach it
    // through there.
    if (replaced)
        DestroySampleBank(replaced);
    return bank->Id();
}

bool SoundSystem::UnloadSampleBank(int32_t id)
{
    // The index is used only after Find has confirmed that the id is present.
    int32_t at = m_sampleBanks.Search(id);
    SoundSampleBank* bank = m_sampleBanks.Find(id);
    if (!bank) {
        SoundRecordError(kSoundNoBank);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        m_sampleBanks.RemoveAt(at);
    }
    DestroySampleBank(bank);
    return true;
}

// Loads like LoadSampleBank, but changes its array without the lock: ThreadStep walks only the
// sample banks.
int32_t SoundSystem::LoadObjectBank(const char* name, int32_t)
{
    if (!m_running) {
        SoundRecordError(kSoundNoBank);
        return -1;
    }
    auto* bank = SoundNew<SoundObjectBank>();
    if (!bank) {
        SoundRecordError(kSoundOutOfMemory);
        return -1;
    }
    bank->SetContext(this);
    int32_t code = bank->Load(m_folder, name, m_frequency);
    SoundRecordError(code);
    if (code < 0) {
        SoundDelete(bank);
        return -1;
    }
    // The first bank with a 3-D object creates the listener. Later banks share it, and it stays
    // until Shutdown even if that bank is unloaded.
    if (bank->Has3DObject() && !m_listener) {
        SoundListenerRecord* record = m_core.NewListenerRecord();
        SoundCheckResult();
        if (!record) {
            SoundRecordError(kSoundNoListener);
            DestroyObjectBank(bank);
            return -1;
        }
        auto* holder = SoundNew<SoundListenerHolder>(this, record);
        // The holder only points at its record, so both have to be given back separately.
        if (!holder || !m_listeners.Insert(holder)) {
            SoundDelete(holder);
            m_core.ReleaseListenerRecord(record);
            SoundRecordError(kSoundOutOfMemory);
            DestroyObjectBank(bank);
            return -1;
        }
        m_listener = holder;
    }
    SoundObjectBank* replaced = nullptr;
    if (!m_objectBanks.Insert(bank, &replaced)) {
        SoundRecordError(kSoundOutOfMemory);
        DestroyObjectBank(bank);
        return -1;
    }
    if (replaced)
        DestroyObjectBank(replaced);
    return bank->Id();
}

bool SoundSystem::UnloadObjectBank(int32_t id)
{
    SoundObjectBank* bank = m_objectBanks.Find(id);
    if (!bank) {
        SoundRecordError(kSoundNoBank);
        return false;
    }
    m_objectBanks.RemoveAt(m_objectBanks.Search(id));
    DestroyObjectBank(bank);
    return true;
}

int32_t SoundSystem::CheckObjectBank(int32_t id)
{
    if (m_objectBanks.Find(id))
        return id;
    SoundRecordError(kSoundNoBank);
    return -1;
}

// When several banks have an object of this name, the first in the array's order wins.
SoundObject* SoundSystem::FindSound(const char* name) const
{
    for (int32_t i = 0; i < m_objectBanks.Count(); ++i)
        if (SoundObject* object = m_objectBanks.At(i)->FindByName(name))
            return object;
    return nullptr;
}

bool SoundSystem::HasSample(int32_t bankId, int32_t index) const
{
    SoundSampleBank* bank = m_sampleBanks.Find(bankId);
    return bank && bank->HasSample(index);
}

SoundSample* SoundSystem::GetSampleHandle(int32_t bankId, int32_t index)
{
    SoundSampleBank* bank = m_sampleBanks.Find(bankId);
    return bank ? bank->GetSample(index) : nullptr;
}

SoundObject* SoundSystem::GetObject(int32_t bankId, int32_t index) const
{
    SoundObjectBank* bank = m_objectBanks.Find(bankId);
    return bank ? bank->GetObject(index) : nullptr;
}

// Without a listener, so before a bank with a 3-D object has been loaded, the position is dropped
// and not kept for later.
void SoundSystem::SetListenerPosition(const SoundVector& position)
{
    if (m_listener)
        m_core.SetListenerPosition(m_listener->Record(), position);
    SoundCheckResult();
}

void SoundSystem::SetListenerVelocity(const SoundVector& velocity)
{
    if (m_listener)
        m_core.SetListenerVelocity(m_listener->Record(), velocity);
    SoundCheckResult();
}

void SoundSystem::SetListenerOrientation(const SoundVector& forward, const SoundVector& up)
{
    if (m_listener)
        m_core.SetListenerOrientation(m_listener->Record(), forward, up);
    SoundCheckResult();
}

void SoundSystem::UpdateReverbZones(const SoundVector& position)
{
    if (m_running)
        m_zones.Update(m_core, m_environmentStore, position);
}

int32_t SoundSystem::SetListenerProperty(uint32_t property, const void* value, uint32_t size)
{
    if (!m_running)
        return kSoundDeviceFailed;
    int32_t code = m_environmentStore.SetListenerProperty(m_core, property, value, size);
    SoundCheckResult();
    return code;
}

int32_t SoundSystem::SetEffectProperty(const ZefGuid& set, uint32_t property, SoundSource* source, const void* value,
                                       uint32_t size)
{
    if (!m_running)
        return kSoundDeviceFailed;
    int32_t code;
    if (set == kSoundEaxSourceSet || set == kSoundEaxBufferSet) {
        // The software store has no later point at which one source's deferred writes would be
        // committed, so every write is heard at once.
        code = source ? m_environmentStore.SourceSet(*source, property & ~uint32_t(kSoundEffectDeferred), value, size)
                      : -4;
    } else {
        code = m_environmentStore.SetListenerProperty(m_core, property & ~uint32_t(kSoundEffectDeferred), value, size);
    }
    // A nonzero code goes both to the caller and into the ring, whichever branch produced it.
    if (code != 0)
        SoundRecordError(code);
    return code;
}

int32_t SoundSystem::GetListenerProperty(uint32_t property, void* value, uint32_t size) const
{
    return m_environmentStore.GetListenerProperty(property, value, size);
}

// An unknown group gives volume 0. Without a project the count is 0, so the null array is never
// read.
int32_t SoundSystem::GroupVolume(int32_t group) const
{
    return group >= 0 && group < m_groupCount ? m_groups[group].Volume : 0;
}

void SoundSystem::SetDopplerFactor(float value)
{
    m_core.SetDopplerFactor(value);
    SoundCheckResult();
}

void SoundSystem::SetRolloffFactor(float value)
{
    m_core.SetRolloffFactor(value);
    SoundCheckResult();
}

bool SoundSystem::SetSpeakerMode(int32_t mode, int32_t second)
{
    bool ok = m_core.SetSpeakerMode(mode, second);
    // The check stands first so that it runs even when ok is false; the other way round, && would
    // skip it.
    return SoundCheckResult() && ok;
}

void SoundSystem::GetSpeakerMode(int32_t* mode, int32_t* second) const
{
    m_core.GetSpeakerMode(mode, second);
}

bool SoundSystem::UpdateSampleBanks()
{
    bool result = true;
    // Update stands left of && so that one failing bank does not keep the rest from being updated.
    // With no banks the result is true.
    for (int32_t i = 0; i < m_sampleBanks.Count(); ++i)
        result = m_sampleBanks.At(i)->Update() && result;
    return result;
}

void SoundSystem::ThreadStep()
{
    // Held across both steps, so no bank can be added or removed between the walk and Step. Step
    // is left out when a bank reports failure.
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (UpdateSampleBanks())
        Step();
}

// Clears the ring first, so recorded errors can be read only until the next update, even when
// nothing is running. Object banks and housekeeping go before RunBlocks, so that their changes are
// in place when the blocks are mixed. A failure along the way shows in the result but stops none
// of the later steps.
bool SoundSystem::Update()
{
    SoundClearErrorRing();
    if (!m_running)
        return false;
    bool result = true;
    for (int32_t i = 0; i < m_objectBanks.Count(); ++i)
        result = m_objectBanks.At(i)->Update() && result;
    result = Housekeeping() && result;
    m_core.RequestFullUpdate();
    m_core.RunBlocks();
    // With a thread, ThreadStep does this work, and a call here would update the banks twice.
    if (!HasThread()) {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        result = UpdateSampleBanks() && result;
    }
    return result;
}

// Takes the runtime apart in order of use, and does nothing on a second call. Stop comes first,
// which is why the bank arrays can then be emptied without the lock.
void SoundSystem::Shutdown()
{
    if (!m_running)
        return;
    Stop();
    // Object banks go before the sample banks they draw on, so DestroySampleBank finds none left
    // to tell.
    while (m_objectBanks.Count() > 0) {
        SoundObjectBank* bank = m_objectBanks.At(m_objectBanks.Count() - 1);
        m_objectBanks.RemoveAt(m_objectBanks.Count() - 1);
        DestroyObjectBank(bank);
    }
    while (m_sampleBanks.Count() > 0) {
        SoundSampleBank* bank = m_sampleBanks.At(m_sampleBanks.Count() - 1);
        m_sampleBanks.RemoveAt(m_sampleBanks.Count() - 1);
        DestroySampleBank(bank);
    }
    // Listener records belong to the core and have to go back before it shuts down.
    while (m_listeners.Count() > 0) {
        auto* holder = static_cast<SoundListenerHolder*>(m_listeners.MemberAt(0));
        m_listeners.Remove(holder);
        m_core.ReleaseListenerRecord(holder->Record());
        SoundDelete(holder);
    }
    m_listener = nullptr;
    // SoundFreeProjectGroups takes a project, so the groups are wrapped in a temporary one.
    SoundProject groups{};
    groups.Groups = m_groups;
    groups.GroupCount = m_groupCount;
    SoundFreeProjectGroups(&groups);
    m_groups = nullptr;
    m_groupCount = 0;
    // The zones let go of their environment before the store that gave it is released, and the
    // store needs the core still up.
    m_zones.Release();
    m_environmentStore.Release(m_core);
    m_core.Shutdown();
    m_running = false;
}
