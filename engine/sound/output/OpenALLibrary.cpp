/*
 * Loads the system's OpenAL library at run time and forwards calls to it, so the engine needs no
 * link-time dependency on it. Load opens the module, then OpenOutput resolves the context
 * functions, opens the default output by name, makes a context current and has CheckVendor accept
 * or refuse the library. After that the AL and EAX wrappers fetch their entry points through Bind,
 * which looks each name up once and keeps the answer. A failed Load leaves a refusal text and is
 * not repeated until SetModuleAccess or the last Release clears the attempt. Unload undoes
 * everything in reverse order, whether Load failed halfway or the last reference went.
 */
#include "engine/sound/output/OpenALLibrary.h"

#include "engine/platform/process/PlatSharedLibrary.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/sound/support/SoundResult.h"

#include <cmath>
#include <cstring>

// The two property sets differ only in the last digit of the first field, 6882 for the listener
// and 6881 for a source's buffer. EaxSet and EaxGet hand the library the address of one of them to
// choose which properties are meant.
const OpenALGuid kOpenALEaxListenerSet = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const OpenALGuid kOpenALEaxBufferSet = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};

namespace {
constexpr const char* kOpenALFileName = "libopenal.so.1";
// A device list longer than this is not believed.
constexpr size_t kOpenALMaxListBytes = 64 * 1024;
// Longer device names are cut to this many bytes, not refused: a 300-byte name is kept as its
// first 259.
constexpr size_t kOpenALMaxNameBytes = 259;

// Indexed by Entry, so the order here must match that enum exactly. A swapped pair would still
// compile, and Bind would then return a function that its wrapper calls with the wrong signature.
const char* const kOpenALEntryNames[OpenALLibrary::kEntryCount] = {
    "alGetProcAddress",
    "alGetString",
    "alIsExtensionPresent",
    "alGetError",
    "alDistanceModel",
    "alListener3f",
    "alGenBuffers",
    "alDeleteBuffers",
    "alBufferData",
    "alGenSources",
    "alDeleteSources",
    "alSourcei",
    "alSourcef",
    "alSourcefv",
    "alGetSourcei",
    "alSourcePlay",
    "alSourcePause",
    "alSourceStop",
    "alSourceRewind",
    "alSourceQueueBuffers",
    "alSourceUnqueueBuffers",
    "EAXSet",
    "EAXGet",
};

// Takes the user pointer only to fit the access table; the system loader needs no state.
void* OpenALSystemOpen(void*, std::string* error)
{
    return PlatLibraryOpen(kOpenALFileName, error);
}

const OpenALModuleAccess kOpenALSystemAccess = {&OpenALSystemOpen, &PlatLibrarySymbol, &PlatLibraryClose, nullptr};

// A library in use is news; one let go is a warning, since sound then takes the software path.
void OpenALLog(const std::string& line, bool refused)
{
    *ZefGetLogStream(kZefLogEngineSet, refused ? kZefLogWarning : kZefLogInformation) << line.c_str();
}

// Nothing checks that F matches the real function, so every use must spell out the library's exact
// signature. A null symbol stays null, which the callers test before calling.
template <class F> F OpenALAs(void* p)
{
    return reinterpret_cast<F>(p);
}

using OpenALGetProcAddressFn = void* (*)(const char*);
using OpenALEaxFn = int32_t (*)(const OpenALGuid*, uint32_t, uint32_t, void*, uint32_t);
} // namespace

OpenALLibrary& OpenALLibrary::Shared()
{
    static OpenALLibrary library;
    return library;
}

const char* OpenALLibrary::EntryName(Entry entry)
{
    return entry >= 0 && entry < kEntryCount ? kOpenALEntryNames[entry] : "";
}

// Unloading comes before the swap because Unload closes the module through the current access
// functions, and a handle must go back to the loader that gave it. A null access returns to the
// system loader. Clearing the attempt lets the next Load try again even after a refusal.
void OpenALLibrary::SetModuleAccess(const OpenALModuleAccess* access)
{
    if (m_references == 0)
        Unload();
    m_customAccess = access != nullptr;
    m_access = access ? *access : OpenALModuleAccess{};
    m_attempted = false;
    m_refusal.clear();
}

// The text outlives the Unload that follows a failure, so the reason can still be asked for
// afterwards. The next real attempt in Load clears it.
void OpenALLibrary::Refuse(const std::string& why)
{
    m_refusal = why;
    OpenALLog("OpenAL: " + why + "; sound is mixed in software\n", true);
}

bool OpenALLibrary::Load()
{
    // A loaded module answers first, so the attempt flag below only stops repeats of a failed
    // load, which would otherwise search for the library and log a warning on every call.
    if (m_module)
        return true;
    if (m_attempted)
        return false;
    m_attempted = true;
    m_refusal.clear();
    // Chosen by the flag and not by which pointers are set, so a custom table without Open or
    // Symbol is refused and does not fall back to the system loader. Close may be missing; Unload
    // tests for it.
    const OpenALModuleAccess& access = m_customAccess ? m_access : kOpenALSystemAccess;
    if (!access.Open || !access.Symbol) {
        Refuse("no way to open the library");
        return false;
    }
    std::string error;
    m_module = access.Open(access.User, &error);
    if (!m_module) {
        Refuse(std::string("no library ") + kOpenALFileName + (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    // OpenOutput returns at the first failure and leaves what it had opened in the members; Unload
    // releases whichever of context, device and module exist.
    if (!OpenOutput()) {
        Unload();
        return false;
    }
    OpenALLog("OpenAL: using '" + m_deviceName + "'\n", false);
    return true;
}

bool OpenALLibrary::OpenOutput()
{
    const OpenALModuleAccess& access = m_customAccess ? m_access : kOpenALSystemAccess;
    auto symbol = [&](const char* name) { return access.Symbol(m_module, name); };
    m_openDevice = OpenALAs<void* (*)(const char*)>(symbol("alcOpenDevice"));
    m_createContext = OpenALAs<void* (*)(void*, const int32_t*)>(symbol("alcCreateContext"));
    m_makeContextCurrent = OpenALAs<char (*)(void*)>(symbol("alcMakeContextCurrent"));
    m_closeDevice = OpenALAs<char (*)(void*)>(symbol("alcCloseDevice"));
    m_destroyContext = OpenALAs<void (*)(void*)>(symbol("alcDestroyContext"));
    m_suspendContext = OpenALAs<void (*)(void*)>(symbol("alcSuspendContext"));
    m_processContext = OpenALAs<void (*)(void*)>(symbol("alcProcessContext"));
    m_alcIsExtensionPresent = OpenALAs<char (*)(void*, const char*)>(symbol("alcIsExtensionPresent"));
    m_alcGetString = OpenALAs<const char* (*)(void*, int32_t)>(symbol("alcGetString"));
    // The suspend, process and extension functions are not required here, so each place that calls
    // them tests its pointer first.
    if (!m_openDevice || !m_createContext || !m_makeContextCurrent || !m_closeDevice || !m_destroyContext ||
        !m_alcGetString) {
        Refuse("the library lacks its context functions");
        return false;
    }
    // Entry points go through the library's own look-up when it knows the source functions.
    m_throughLibrary = false;
    // Asking for a known source function proves that the look-up works before Bind relies on it.
    // If it gives null, or is absent, Bind takes the module's exported symbols directly. This must
    // be settled before the first Bind, because bound entries are cached.
    if (auto lookUp = OpenALAs<OpenALGetProcAddressFn>(symbol("alGetProcAddress")))
        m_throughLibrary = lookUp("alGenSources") != nullptr;

    // The default output is opened once just to learn its name, closed, and then opened again by
    // that name, so m_deviceName always describes the device in use.
    void* probe = m_openDevice(nullptr);
    if (!probe) {
        Refuse("the default output cannot be opened");
        return false;
    }
    const bool named = FindDeviceName(probe);
    m_closeDevice(probe);
    if (!named) {
        Refuse("the default output has no name");
        return false;
    }
    m_device = m_openDevice(m_deviceName.c_str());
    if (!m_device) {
        Refuse("output '" + m_deviceName + "' cannot be opened");
        return false;
    }
    m_context = m_createContext(m_device, nullptr);
    if (!m_context) {
        Refuse("no context on '" + m_deviceName + "'");
        return false;
    }
    if (!m_makeContextCurrent(m_context)) {
        Refuse("the context on '" + m_deviceName + "' cannot be made current");
        return false;
    }
    // The vendor and extension queries act on the current context, so this check has to come after
    // the context is made current.
    return CheckVendor();
}

bool OpenALLibrary::FindDeviceName(void* device)
{
    // This platform has no preferred wave device to match, so the library's default output is the
    // one: the first name of its list when it enumerates, else its single name.
    m_deviceName.clear();
    const char* names = m_alcGetString(device, kALCDefaultDeviceSpecifier);
    if (!names)
        return false;
    const bool listed = m_alcIsExtensionPresent && m_alcIsExtensionPresent(device, "ALC_ENUMERATION_EXT");
    (void)listed; // either way the first (or only) name is taken
    // A device list separates its names with null bytes, so stopping at the first null yields the
    // first name alone. An empty name is refused, as is one with no terminator within the limit.
    // The name is copied because the caller closes the device that supplied it.
    size_t length = strnlen(names, kOpenALMaxListBytes);
    if (length == 0 || length == kOpenALMaxListBytes)
        return false;
    m_deviceName.assign(names, length < kOpenALMaxNameBytes ? length : kOpenALMaxNameBytes);
    return true;
}

bool OpenALLibrary::CheckVendor()
{
    auto getString = OpenALAs<const char* (*)(int32_t)>(Bind(kGetString));
    auto hasExtension = OpenALAs<char (*)(const char*)>(Bind(kIsExtensionPresent));
    const char* vendor = getString ? getString(kALVendor) : nullptr;
    if (!vendor) {
        Refuse("the library names no vendor");
        return false;
    }
    // At most 255 bytes of the vendor text go into the refusal message, however long the library's
    // string is.
    const std::string shown(vendor, strnlen(vendor, 255));
    if (!hasExtension || !hasExtension("EAX3.0")) {
        Refuse("library of vendor '" + shown + "' lacks EAX3.0");
        return false;
    }
    // Only the first eight bytes are compared and case counts, so a vendor string that continues
    // after that word is accepted. A library failing both tests is refused for the extension,
    // which is tested first.
    if (std::strncmp(vendor, "Creative", 8) != 0) {
        Refuse("library of vendor '" + shown + "' is not Creative's");
        return false;
    }
    return true;
}

// Extra calls at zero do nothing. When the last reference goes, the attempt flag is cleared too,
// so a later Load starts afresh.
void OpenALLibrary::Release()
{
    if (m_references > 0 && --m_references == 0) {
        Unload();
        m_attempted = false;
    }
}

// The order matters: the context is released as current before it is destroyed, the device is
// closed after its context, and the module goes last because all these functions live inside it.
// Each step tests its own handle, so a half-finished load or a second call is harmless.
void OpenALLibrary::Unload()
{
    if (m_context) {
        if (m_makeContextCurrent)
            m_makeContextCurrent(nullptr);
        if (m_destroyContext)
            m_destroyContext(m_context);
    }
    if (m_device && m_closeDevice)
        m_closeDevice(m_device);
    if (m_module) {
        const OpenALModuleAccess& access = m_customAccess ? m_access : kOpenALSystemAccess;
        if (access.Close)
            access.Close(m_module);
    }
    m_module = nullptr;
    m_device = nullptr;
    m_context = nullptr;
    m_deviceName.clear();
    m_throughLibrary = false;
    // Cached pointers lead into the module just closed, so they must be dropped; the cleared bound
    // flags make Bind look everything up again after the next load.
    ClearEntries();
}

void OpenALLibrary::ClearEntries()
{
    for (int32_t i = 0; i < kEntryCount; ++i) {
        m_entries[i] = nullptr;
        m_bound[i] = false;
    }
    m_openDevice = nullptr;
    m_createContext = nullptr;
    m_makeContextCurrent = nullptr;
    m_closeDevice = nullptr;
    m_destroyContext = nullptr;
    m_suspendContext = nullptr;
    m_processContext = nullptr;
    m_alcIsExtensionPresent = nullptr;
    m_alcGetString = nullptr;
}

// The bound flag is separate from the pointer so that a missing function is remembered as well and
// not searched for on every call. Without a module nothing is cached, so an early call does not
// spoil later ones.
void* OpenALLibrary::Bind(Entry entry)
{
    if (entry < 0 || entry >= kEntryCount || !m_module)
        return nullptr;
    if (m_bound[entry])
        return m_entries[entry];
    const OpenALModuleAccess& access = m_customAccess ? m_access : kOpenALSystemAccess;
    void* found = access.Symbol(m_module, kOpenALEntryNames[entry]);
    // The exported symbol is replaced by the library's own answer. For any other entry this calls
    // Bind once more for kGetProcAddress, which uses its exported symbol and so ends the
    // recursion.
    if (m_throughLibrary) {
        // The look-up itself is also asked for through itself.
        void* lookUp = entry == kGetProcAddress ? found : Bind(kGetProcAddress);
        found = lookUp ? OpenALAs<OpenALGetProcAddressFn>(lookUp)(kOpenALEntryNames[entry]) : nullptr;
    }
    m_entries[entry] = found;
    m_bound[entry] = true;
    return found;
}

void OpenALLibrary::SetScale(int32_t n)
{
    // Two to the power of minus n: n = 3 gives 0.125, n = 0 gives 1 and n = -1 gives 2.
    m_scale = std::ldexp(1.0f, -n);
    m_scaleState = 2;
}

void OpenALLibrary::SuspendContext()
{
    if (m_context && m_suspendContext)
        m_suspendContext(m_context);
}

void OpenALLibrary::ProcessContext()
{
    if (m_context && m_processContext)
        m_processContext(m_context);
    // The state set by SetScale is reset even when there is no context to process; the scale
    // itself keeps its value.
    m_scaleState = 0;
}

// The eax flag matters only for invalid names, values and operations: an invalid value gives -3
// for an EAX call but kSoundDeviceFailed for a plain one. Out of memory maps the same way for
// both.
int32_t OpenALLibrary::MapError(int32_t code, bool eax)
{
    if (code == 0)
        return 0;
    if (eax && (code == kALInvalidName || code == kALInvalidValue || code == kALInvalidOperation))
        return -3;
    if (code == kALOutOfMemory)
        return kSoundSampleMemory;
    return kSoundDeviceFailed;
}

// Reading the error also clears it in the library, so a caller should read it once per checked
// call and keep the result. A missing entry point reads as no error.
int32_t OpenALLibrary::GetError()
{
    auto fn = OpenALAs<int32_t (*)()>(Bind(kGetError));
    return fn ? fn() : 0;
}

// Like the wrappers below, this does nothing when the entry point is missing and reports no
// failure itself; errors the library raises wait for GetError.
void OpenALLibrary::DistanceModel(int32_t model)
{
    if (auto fn = OpenALAs<void (*)(int32_t)>(Bind(kDistanceModel)))
        fn(model);
}

void OpenALLibrary::Listener3f(int32_t param, float x, float y, float z)
{
    if (auto fn = OpenALAs<void (*)(int32_t, float, float, float)>(Bind(kListener3f)))
        fn(param, x, y, z);
}

// If the function is missing, names is left untouched, so the caller must not take its contents as
// new buffers without a check.
void OpenALLibrary::GenBuffers(int32_t n, uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(int32_t, uint32_t*)>(Bind(kGenBuffers)))
        fn(n, names);
}

void OpenALLibrary::DeleteBuffers(int32_t n, const uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(int32_t, const uint32_t*)>(Bind(kDeleteBuffers)))
        fn(n, names);
}

// The library copies the samples during the call, so data may be freed or reused afterwards. The
// size is in bytes and the rate in samples per second.
void OpenALLibrary::BufferData(uint32_t buffer, int32_t format, const void* data, int32_t size, int32_t rate)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, const void*, int32_t, int32_t)>(Bind(kBufferData)))
        fn(buffer, format, data, size, rate);
}

void OpenALLibrary::GenSources(int32_t n, uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(int32_t, uint32_t*)>(Bind(kGenSources)))
        fn(n, names);
}

void OpenALLibrary::DeleteSources(int32_t n, const uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(int32_t, const uint32_t*)>(Bind(kDeleteSources)))
        fn(n, names);
}

void OpenALLibrary::Sourcei(uint32_t source, int32_t param, int32_t value)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, int32_t)>(Bind(kSourcei)))
        fn(source, param, value);
}

void OpenALLibrary::Sourcef(uint32_t source, int32_t param, float value)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, float)>(Bind(kSourcef)))
        fn(source, param, value);
}

void OpenALLibrary::Sourcefv(uint32_t source, int32_t param, const float* values)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, const float*)>(Bind(kSourcefv)))
        fn(source, param, values);
}

int32_t OpenALLibrary::GetSourcei(uint32_t source, int32_t param)
{
    // Starts at zero because a missing function or a failed query writes nothing, and the caller
    // then gets 0.
    int32_t value = 0;
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, int32_t*)>(Bind(kGetSourcei)))
        fn(source, param, &value);
    return value;
}

void OpenALLibrary::SourcePlay(uint32_t source)
{
    if (auto fn = OpenALAs<void (*)(uint32_t)>(Bind(kSourcePlay)))
        fn(source);
}

void OpenALLibrary::SourcePause(uint32_t source)
{
    if (auto fn = OpenALAs<void (*)(uint32_t)>(Bind(kSourcePause)))
        fn(source);
}

void OpenALLibrary::SourceStop(uint32_t source)
{
    if (auto fn = OpenALAs<void (*)(uint32_t)>(Bind(kSourceStop)))
        fn(source);
}

void OpenALLibrary::SourceRewind(uint32_t source)
{
    if (auto fn = OpenALAs<void (*)(uint32_t)>(Bind(kSourceRewind)))
        fn(source);
}

void OpenALLibrary::SourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, const uint32_t*)>(Bind(kSourceQueueBuffers)))
        fn(source, n, names);
}

// The library takes off only buffers it has finished playing, oldest first, and writes their names
// to names, which must have room for n.
void OpenALLibrary::SourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* names)
{
    if (auto fn = OpenALAs<void (*)(uint32_t, int32_t, uint32_t*)>(Bind(kSourceUnqueueBuffers)))
        fn(source, n, names);
}

// Returns the library's own code, not a runtime result, or -1 when the function is missing. The
// library takes the source after the property, and the set by address.
int32_t OpenALLibrary::EaxSet(const OpenALGuid& set, uint32_t property, uint32_t source, void* value, uint32_t size)
{
    auto fn = OpenALAs<OpenALEaxFn>(Bind(kEaxSet));
    return fn ? fn(&set, property, source, value, size) : -1;
}

int32_t OpenALLibrary::EaxGet(const OpenALGuid& set, uint32_t property, uint32_t source, void* value, uint32_t size)
{
    auto fn = OpenALAs<OpenALEaxFn>(Bind(kEaxGet));
    return fn ? fn(&set, property, source, value, size) : -1;
}
