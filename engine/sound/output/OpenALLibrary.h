#pragma once
// The system's OpenAL library, opened at run time (never linked): one shared object for the
// OpenAL device and every buffer it makes. The context functions are read from the library's
// exports; every other entry point is bound by name on first use, through the library's own
// alGetProcAddress when it offers one that knows "alGenSources". A library is kept only when its
// vendor is Creative and it offers "EAX3.0"; anything else (OpenAL Soft, say) is let go again and
// the sound device mixes in software.
#include "engine/sound/support/SoundWaveVolume.h"

#include <cstdint>
#include <string>

// A property-set id as the library takes it.
struct OpenALGuid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
extern const OpenALGuid kOpenALEaxListenerSet;
extern const OpenALGuid kOpenALEaxBufferSet;

// The library's enumeration values this program uses.
enum OpenALValue : int32_t
{
    kALPitch = 0x1003,
    kALPosition = 0x1004,
    kALVelocity = 0x1006,
    kALLooping = 0x1007,
    kALBuffer = 0x1009,
    kALGain = 0x100A,
    kALSourceState = 0x1010,
    kALPlaying = 0x1012,
    kALPaused = 0x1013,
    kALBuffersQueued = 0x1015,
    kALBuffersProcessed = 0x1016,
    kALRolloffFactor = 0x1021,
    kALFormatMono8 = 0x1100,
    kALFormatMono16 = 0x1101,
    kALFormatStereo8 = 0x1102,
    kALFormatStereo16 = 0x1103,
    kALVendor = 0xB001,
    kALInvalidName = 0xA001,
    kALInvalidValue = 0xA003,
    kALInvalidOperation = 0xA004,
    kALOutOfMemory = 0xA005,
    kALCDefaultDeviceSpecifier = 0x1004,
};

// EAX 3.0 property ids; the deferred bit holds a change until the next commit.
enum OpenALEaxProperty : uint32_t
{
    kEaxListenerRoom = 5,
    kEaxListenerHFReference = 22,
    kEaxListenerRoomRolloff = 24,
    kEaxBufferDirect = 5,
    kEaxBufferDirectHF = 6,
    kEaxBufferRoom = 7,
    kEaxBufferRoomHF = 8,
    kEaxBufferRoomRolloff = 20,
    kEaxDeferred = 0x80000000u,
};

// How the library file is opened and its exports read. The system's access opens
// "libopenal.so.1"; tests hand in their own table of functions.
struct OpenALModuleAccess
{
    void* (*Open)(void* user, std::string* error) = nullptr;
    void* (*Symbol)(void* module, const char* name) = nullptr;
    void (*Close)(void* module) = nullptr;
    void* User = nullptr;
};

class OpenALLibrary
{
public:
    // Entry points bound on first use, in the order of their names.
    enum Entry : int32_t
    {
        kGetProcAddress,
        kGetString,
        kIsExtensionPresent,
        kGetError,
        kDistanceModel,
        kListener3f,
        kGenBuffers,
        kDeleteBuffers,
        kBufferData,
        kGenSources,
        kDeleteSources,
        kSourcei,
        kSourcef,
        kSourcefv,
        kGetSourcei,
        kSourcePlay,
        kSourcePause,
        kSourceStop,
        kSourceRewind,
        kSourceQueueBuffers,
        kSourceUnqueueBuffers,
        kEaxSet,
        kEaxGet,
        kEntryCount,
    };

    static OpenALLibrary& Shared();

    // The way the library is reached; none restores the system's. Forgets a library that nothing
    // holds any more, and that loading was tried.
    void SetModuleAccess(const OpenALModuleAccess* access);

    // Loads, opens the default output and checks the vendor, once until the library is let go
    // again: true when a library is in use. Why the last attempt failed is in Refusal().
    bool Load();
    bool IsLoaded() const { return m_module != nullptr; }
    bool LoadAttempted() const { return m_attempted; }
    const std::string& Refusal() const { return m_refusal; }
    const std::string& DeviceName() const { return m_deviceName; }
    bool BindsThroughLibrary() const { return m_throughLibrary; }

    // The device and every buffer hold a reference; the last one let go closes the output and the
    // library.
    void AddRef() { ++m_references; }
    void Release();
    int32_t References() const { return m_references; }

    // Master gain: 2^-n; state 2 until the next Process.
    void SetScale(int32_t n);
    float Scale() const { return m_scale; }
    int32_t ScaleState() const { return m_scaleState; }
    void SetScaleState(int32_t state) { m_scaleState = state; }
    SoundWaveVolume& MasterVolume() { return m_volume; }

    void SuspendContext();
    void ProcessContext();

    // The entry point of that name, bound on first use; none when the library lacks it.
    void* Bind(Entry entry);
    static const char* EntryName(Entry entry);

    // The calls, doing nothing (or answering an error) when the entry point is missing.
    int32_t GetError();
    void DistanceModel(int32_t model);
    void Listener3f(int32_t param, float x, float y, float z);
    void GenBuffers(int32_t n, uint32_t* names);
    void DeleteBuffers(int32_t n, const uint32_t* names);
    void BufferData(uint32_t buffer, int32_t format, const void* data, int32_t size, int32_t rate);
    void GenSources(int32_t n, uint32_t* names);
    void DeleteSources(int32_t n, const uint32_t* names);
    void Sourcei(uint32_t source, int32_t param, int32_t value);
    void Sourcef(uint32_t source, int32_t param, float value);
    void Sourcefv(uint32_t source, int32_t param, const float* values);
    int32_t GetSourcei(uint32_t source, int32_t param);
    void SourcePlay(uint32_t source);
    void SourcePause(uint32_t source);
    void SourceStop(uint32_t source);
    void SourceRewind(uint32_t source);
    void SourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* names);
    void SourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* names);
    // The library's answer (0, or one of its error values); -1 when it has no such entry point.
    int32_t EaxSet(const OpenALGuid& set, uint32_t property, uint32_t source, void* value, uint32_t size);
    int32_t EaxGet(const OpenALGuid& set, uint32_t property, uint32_t source, void* value, uint32_t size);

    // A library error as a runtime result: out of memory -5, anything else -9. The EAX calls
    // also map the name, value and operation errors to -3.
    static int32_t MapError(int32_t code, bool eax);

private:
    OpenALLibrary() = default;
    bool OpenOutput();
    bool FindDeviceName(void* device);
    bool CheckVendor();
    void Unload();
    void ClearEntries();
    void Refuse(const std::string& why);

    OpenALModuleAccess m_access;
    bool m_customAccess = false;
    void* m_module = nullptr;
    void* m_device = nullptr;
    void* m_context = nullptr;
    void* m_entries[kEntryCount] = {};
    bool m_bound[kEntryCount] = {};
    // The context functions, read from the exports.
    void* (*m_openDevice)(const char*) = nullptr;
    void* (*m_createContext)(void*, const int32_t*) = nullptr;
    char (*m_makeContextCurrent)(void*) = nullptr;
    char (*m_closeDevice)(void*) = nullptr;
    void (*m_destroyContext)(void*) = nullptr;
    void (*m_suspendContext)(void*) = nullptr;
    void (*m_processContext)(void*) = nullptr;
    char (*m_alcIsExtensionPresent)(void*, const char*) = nullptr;
    const char* (*m_alcGetString)(void*, int32_t) = nullptr;
    bool m_throughLibrary = false;
    bool m_attempted = false;
    float m_scale = 1.0f;
    int32_t m_scaleState = 0;
    SoundWaveVolume m_volume;
    std::string m_deviceName;
    std::string m_refusal;
    int32_t m_references = 0;
};
