/*
 * Tests how the sound engine plays through an OpenAL library: accepting or refusing it, buffers,
 * 2-D and 3-D voices, queued streams, envelopes and the block loop. The Fake functions reach the
 * shared library object through a table of module calls; they take their answers from one global,
 * g_al, and leave text or counters there. A test arranges g_al, drives the device or a voice, then
 * compares the recorded text, often as one exact sequence, so the order of the engine's calls
 * matters as much as their values. The fixture resets g_al before a test and checks afterwards
 * that what was opened was closed. Playback does not advance by itself in the fake: tests set the
 * source state and the count of played buffers by hand. The last test loads the system's real
 * library instead.
 */
#include "engine/sound/output/OpenALDevice.h"

#include "engine/platform/process/PlatSharedLibrary.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// A library of our own behind the loader: it answers as the test sets it up and writes down every
// call that changes something.
struct FakeOpenAL
{
    // The defaults describe a library the engine accepts, so a test changes only the answer it is
    // about.
    std::string Vendor = "Creative Labs Inc.";
    bool HasVendor = true;
    std::set<std::string> Extensions = {"EAX3.0"};
    bool Missing = false;
    bool DefaultOpenFails = false;
    bool ContextFails = false;
    bool MakeCurrentFails = false;
    bool HasProcAddress = true;
    bool ProcAddressKnowsSources = true;
    // Names in this set resolve to null by either look-up route, as if the library did not export
    // them.
    std::set<std::string> MissingSymbols;
    // High enough by default that ordinary pitches pass; a test lowers it to make FakeSourcef
    // report an error.
    float MaxPitch = 1e9f;
    bool BufferDataFails = false;
    int32_t EaxAnswer = 0;

    // These counters come in pairs that TearDown compares, so a step that fails must leave its own
    // counter alone: a refused context, for example, is not counted as made.
    int ModuleOpens = 0;
    int ModuleCloses = 0;
    int DeviceOpens = 0;
    int DeviceCloses = 0;
    int ContextsMade = 0;
    int ContextsDestroyed = 0;
    // One entry per recorded call, the name followed by its arguments with single spaces between.
    // Tests clear it just before the step they look at.
    std::vector<std::string> Calls;
    std::vector<std::string> SymbolLookUps;
    std::vector<std::string> ProcLookUps;
    // Holds one error until FakeGetError takes it. A refused call sets it and otherwise returns
    // normally, because OpenAL calls report failure only through the error query.
    int32_t PendingError = 0;
    int32_t SourceState = 0x1011; // initial
    // Shared by sources and buffers, so names depend on the order in which both are made.
    uint32_t NextName = 1;
    // The buffer queue: how many buffers it holds and how many of them it reports played; every
    // byte given to a buffer, in order; queueing can be refused.
    int32_t Queued = 0;
    int32_t Processed = 0;
    std::vector<uint8_t> BufferBytes;
    std::vector<size_t> BufferSizes;
    bool QueueFails = false;
};
// The library's functions are plain C functions without a context argument, so their state has to
// be global. SetUp replaces it as a whole.
FakeOpenAL g_al;
// Only the addresses of these three are used, as non-null handles that differ from each other.
int g_module;
int g_device;
int g_context;

// Parameter numbers are recorded in hex without a prefix, so an expected string such as "alSourcei
// 1009 0" shows them as OpenAL's headers write them.
std::string Hex(uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Floats go through the stream's default format of six significant digits, which is why 0.8 at
// half gain can be compared as "0.4". A negative zero is kept and comes out as "-0".
template <class... T> void Record(const char* name, T... values)
{
    std::ostringstream line;
    line << name;
    ((line << ' ' << values), ...);
    g_al.Calls.push_back(line.str());
}

void* FakeOpenDevice(const char* name)
{
    // A null name asks for the default output; it gets its own text because streaming a null
    // string is undefined.
    Record("alcOpenDevice", name ? name : "(default)");
    // Only the default output can be refused, and the refusal returns before the counter, so
    // TearDown expects no close for it.
    if (!name && g_al.DefaultOpenFails)
        return nullptr;
    ++g_al.DeviceOpens;
    return &g_device;
}
char FakeCloseDevice(void*)
{
    ++g_al.DeviceCloses;
    return 1;
}
void* FakeCreateContext(void*, const int32_t*)
{
    if (g_al.ContextFails)
        return nullptr;
    ++g_al.ContextsMade;
    return &g_context;
}
char FakeMakeContextCurrent(void* context)
{
    Record("alcMakeContextCurrent", context ? "context" : "none");
    // Failure applies to a real context only. Making none current still succeeds, so the clean-up
    // after a failed step can run.
    return context && g_al.MakeCurrentFails ? 0 : 1;
}
void FakeDestroyContext(void*)
{
    ++g_al.ContextsDestroyed;
}
void FakeSuspendContext(void*)
{
    Record("alcSuspendContext");
}
void FakeProcessContext(void*)
{
    Record("alcProcessContext");
}
char FakeAlcIsExtensionPresent(void*, const char* name)
{
    return std::strcmp(name, "ALC_ENUMERATION_EXT") == 0;
}
const char* FakeAlcGetString(void*, int32_t param)
{
    // The answer is a list in OpenAL's form: names separated by a zero and ended by two. The
    // literal's own terminator supplies the second. Code that reads it as a plain string sees just
    // "Fake Output", the name the tests expect.
    return param == kALCDefaultDeviceSpecifier ? "Fake Output\0Second Output\0" : nullptr;
}
// Declared ahead because the look-up below calls it, while its table in turn holds the address of
// that look-up.
void* FakeSymbolOf(const std::string& name);
// Logs names apart from those asked of the module, so a test can tell which route an entry point
// was bound by.
void* FakeGetProcAddress(const char* name)
{
    g_al.ProcLookUps.push_back(name);
    if (!g_al.ProcAddressKnowsSources && std::strcmp(name, "alGenSources") == 0)
        return nullptr;
    return FakeSymbolOf(name);
}
const char* FakeGetString(int32_t param)
{
    return param == kALVendor && g_al.HasVendor ? g_al.Vendor.c_str() : nullptr;
}
char FakeIsExtensionPresent(const char* name)
{
    return g_al.Extensions.count(name) ? 1 : 0;
}
// Reading clears the error, as alGetError does. A second read therefore gives 0 and an old failure
// is not blamed on a later call.
int32_t FakeGetError()
{
    const int32_t error = g_al.PendingError;
    g_al.PendingError = 0;
    return error;
}
void FakeDistanceModel(int32_t model)
{
    Record("alDistanceModel", model);
}
void FakeListener3f(int32_t param, float x, float y, float z)
{
    Record("alListener3f", Hex(uint32_t(param)), x, y, z);
}
// Buffer names start above 100 so that they stand out from source names in the record. With the
// source made first it gets 1, and the first buffer becomes 100 + 2 = 102.
void FakeGenBuffers(int32_t n, uint32_t* names)
{
    Record("alGenBuffers", n);
    for (int32_t i = 0; i < n; ++i)
        names[i] = 100 + g_al.NextName++;
}
void FakeDeleteBuffers(int32_t n, const uint32_t*)
{
    Record("alDeleteBuffers", n);
}
void FakeBufferData(uint32_t, int32_t format, const void* data, int32_t size, int32_t rate)
{
    Record("alBufferData", Hex(uint32_t(format)), size, rate);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Bytes and sizes are kept in step: the sizes let a test cut the joined bytes back into
    // buffers. Null or empty data adds to neither.
    if (bytes && size > 0) {
        g_al.BufferBytes.insert(g_al.BufferBytes.end(), bytes, bytes + size);
        g_al.BufferSizes.push_back(size_t(size));
    }
    // The call is already recorded and its bytes kept when the error is set, so a refused upload
    // still shows up in the logs.
    if (g_al.BufferDataFails)
        g_al.PendingError = kALInvalidValue;
}
void FakeGenSources(int32_t n, uint32_t* names)
{
    Record("alGenSources", n);
    for (int32_t i = 0; i < n; ++i)
        names[i] = g_al.NextName++;
}
void FakeDeleteSources(int32_t n, const uint32_t*)
{
    Record("alDeleteSources", n);
}
void FakeSourcei(uint32_t, int32_t param, int32_t value)
{
    Record("alSourcei", Hex(uint32_t(param)), value);
    // Setting the source's buffer directly empties its queue, so both queue counts return to zero
    // together.
    if (param == kALBuffer)
        g_al.Queued = g_al.Processed = 0;
}
void FakeSourcef(uint32_t, int32_t param, float value)
{
    Record("alSourcef", Hex(uint32_t(param)), value);
    // The refused value is still recorded, which lets a test see the whole series of pitches that
    // were tried.
    if (param == kALPitch && value > g_al.MaxPitch)
        g_al.PendingError = kALInvalidValue;
}
void FakeSourcefv(uint32_t, int32_t param, const float* v)
{
    Record("alSourcefv", Hex(uint32_t(param)), v[0], v[1], v[2]);
}
// Queries are answered but not recorded; how often the engine polls the state does not disturb the
// expected sequences.
void FakeGetSourcei(uint32_t, int32_t param, int32_t* value)
{
    *value = param == kALSourceState        ? g_al.SourceState
             : param == kALBuffersProcessed ? g_al.Processed
             : param == kALBuffersQueued    ? g_al.Queued
                                            : 0;
}
// Records the count and only the first name. A refused call appears in the record too, but leaves
// Queued as it was and sets an error instead.
void FakeSourceQueueBuffers(uint32_t, int32_t n, const uint32_t* names)
{
    Record("alSourceQueueBuffers", n, names[0]);
    if (g_al.QueueFails) {
        g_al.PendingError = kALInvalidOperation;
        return;
    }
    g_al.Queued += n;
}
// The array for the returned names is left unwritten, so the caller has to know from its own order
// which buffers came off. Both counts fall by n, since only played buffers can leave the queue.
void FakeSourceUnqueueBuffers(uint32_t, int32_t n, uint32_t*)
{
    Record("alSourceUnqueueBuffers", n);
    g_al.Queued -= n;
    g_al.Processed -= n;
}
void FakeSourcePlay(uint32_t)
{
    Record("alSourcePlay");
    // The source stays playing until a test changes the state; that is how tests decide when the
    // data has run out.
    g_al.SourceState = kALPlaying;
}
void FakeSourcePause(uint32_t)
{
    Record("alSourcePause");
    g_al.SourceState = kALPaused;
}
void FakeSourceStop(uint32_t)
{
    Record("alSourceStop");
    g_al.SourceState = 0x1014;
}
void FakeSourceRewind(uint32_t)
{
    Record("alSourceRewind");
}
// Answers both EAXSet and EAXGet. A four-byte value is logged as a signed integer with the same
// bits, so a float shows its bit pattern; a value of another size is logged as 0. The call is
// recorded before EaxAnswer is returned, so refused properties are visible as well.
int32_t FakeEaxSet(const OpenALGuid* set, uint32_t property, uint32_t source, void* value, uint32_t size)
{
    int32_t word = 0;
    // Copied byte by byte because the value arrives as an untyped pointer whose alignment and type
    // are not known here.
    if (size == 4)
        std::memcpy(&word, value, 4);
    Record("EAXSet", set->Data1 == kOpenALEaxListenerSet.Data1 ? "listener" : "buffer", Hex(uint32_t(property)), source,
           word);
    return g_al.EaxAnswer;
}

// Serves both look-up routes. Keeping one table means a name hidden by MissingSymbols is hidden on
// both, while HasProcAddress takes away only alGetProcAddress itself.
void* FakeSymbolOf(const std::string& name)
{
    static const std::map<std::string, void*> table = {
        {"alcOpenDevice", reinterpret_cast<void*>(&FakeOpenDevice)},
        {"alcCloseDevice", reinterpret_cast<void*>(&FakeCloseDevice)},
        {"alcCreateContext", reinterpret_cast<void*>(&FakeCreateContext)},
        {"alcMakeContextCurrent", reinterpret_cast<void*>(&FakeMakeContextCurrent)},
        {"alcDestroyContext", reinterpret_cast<void*>(&FakeDestroyContext)},
        {"alcSuspendContext", reinterpret_cast<void*>(&FakeSuspendContext)},
        {"alcProcessContext", reinterpret_cast<void*>(&FakeProcessContext)},
        {"alcIsExtensionPresent", reinterpret_cast<void*>(&FakeAlcIsExtensionPresent)},
        {"alcGetString", reinterpret_cast<void*>(&FakeAlcGetString)},
        {"alGetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress)},
        {"alGetString", reinterpret_cast<void*>(&FakeGetString)},
        {"alIsExtensionPresent", reinterpret_cast<void*>(&FakeIsExtensionPresent)},
        {"alGetError", reinterpret_cast<void*>(&FakeGetError)},
        {"alDistanceModel", reinterpret_cast<void*>(&FakeDistanceModel)},
        {"alListener3f", reinterpret_cast<void*>(&FakeListener3f)},
        {"alGenBuffers", reinterpret_cast<void*>(&FakeGenBuffers)},
        {"alDeleteBuffers", reinterpret_cast<void*>(&FakeDeleteBuffers)},
        {"alBufferData", reinterpret_cast<void*>(&FakeBufferData)},
        {"alGenSources", reinterpret_cast<void*>(&FakeGenSources)},
        {"alDeleteSources", reinterpret_cast<void*>(&FakeDeleteSources)},
        {"alSourcei", reinterpret_cast<void*>(&FakeSourcei)},
        {"alSourcef", reinterpret_cast<void*>(&FakeSourcef)},
        {"alSourcefv", reinterpret_cast<void*>(&FakeSourcefv)},
        {"alGetSourcei", reinterpret_cast<void*>(&FakeGetSourcei)},
        {"alSourcePlay", reinterpret_cast<void*>(&FakeSourcePlay)},
        {"alSourcePause", reinterpret_cast<void*>(&FakeSourcePause)},
        {"alSourceStop", reinterpret_cast<void*>(&FakeSourceStop)},
        {"alSourceRewind", reinterpret_cast<void*>(&FakeSourceRewind)},
        {"alSourceQueueBuffers", reinterpret_cast<void*>(&FakeSourceQueueBuffers)},
        {"alSourceUnqueueBuffers", reinterpret_cast<void*>(&FakeSourceUnqueueBuffers)},
        {"EAXSet", reinterpret_cast<void*>(&FakeEaxSet)},
        {"EAXGet", reinterpret_cast<void*>(&FakeEaxSet)},
    };
    if (g_al.MissingSymbols.count(name) || (name == "alGetProcAddress" && !g_al.HasProcAddress))
        return nullptr;
    auto found = table.find(name);
    // A name outside the table gives null, as a real loader does for a symbol the library does not
    // export.
    return found == table.end() ? nullptr : found->second;
}

void* FakeModuleOpen(void*, std::string* error)
{
    // The reason written here ends up in the refusal text, which is compared word for word in the
    // test of failing steps.
    if (g_al.Missing) {
        *error = "file not found";
        return nullptr;
    }
    ++g_al.ModuleOpens;
    return &g_module;
}
void* FakeModuleSymbol(void*, const char* name)
{
    // Logged before the look-up, so names that turn out to be missing are counted as well.
    g_al.SymbolLookUps.push_back(name);
    return FakeSymbolOf(name);
}
void FakeModuleClose(void*)
{
    ++g_al.ModuleCloses;
}
// Passed to the shared library object in place of the platform's loader; a null table puts the
// platform's loader back.
const OpenALModuleAccess kFakeAccess = {&FakeModuleOpen, &FakeModuleSymbol, &FakeModuleClose, nullptr};

// Two software voices of either kind leave the mixer something to fall back on when the library is
// refused. DeviceId and NoHardware keep their defaults, so the library is tried.
SoundDeviceInitParams NullOutput()
{
    SoundDeviceInitParams params;
    params.Software2DVoices = 2;
    params.Software3DVoices = 2;
    params.OutputKind = -1;
    return params;
}

// Opens the sound device over the library and runs one block, after which the master gain set at
// the start counts as sent.
void OpenOverLibrary(SoundMixDevice& mix)
{
    // A failed ASSERT ends only this helper; the calling test runs on after it.
    ASSERT_EQ(mix.Open(NullOutput()), 0);
    ASSERT_TRUE(mix.HasHardware());
    mix.MixBlock();
}

// Compares whole entries, so "alSourcef 1003 1" is not found in "alSourcef 1003 1.5". CountCalls
// further down matches by prefix instead.
bool Contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Only its size matters to the fake: 64 bytes, the byte length that appears in the recorded
// alBufferData calls.
const uint8_t kSilence[64] = {};

// Ties the shared device and library, which outlive a single test, to the life of one test. Tests
// over several cases call TearDown and SetUp themselves between cases, so both must be able to run
// more than once.
class OpenALDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_al = FakeOpenAL{};
        // Has to be in place before anything opens the device, or the system's own library would
        // be loaded.
        OpenALLibrary::Shared().SetModuleAccess(&kFakeAccess);
    }
    // Runs after the test body's locals are gone, so mixers and buffers declared there have
    // already let go. The device is closed first because it holds a reference itself; only then
    // can the count be expected to be 0 and the module calls be swapped back.
    void TearDown() override
    {
        OpenALDevice::Shared().Close();
        EXPECT_EQ(OpenALLibrary::Shared().References(), 0);
        OpenALLibrary::Shared().SetModuleAccess(nullptr);
        // Every context and device the library made is given back.
        EXPECT_EQ(g_al.ContextsDestroyed, g_al.ContextsMade);
        EXPECT_EQ(g_al.DeviceCloses, g_al.DeviceOpens);
        EXPECT_EQ(g_al.ModuleCloses, g_al.ModuleOpens);
    }
};
} // namespace

// The vendor must match and EAX3.0 must be offered; either one alone is refused. The name cut to
// "Creativ" shows that a shorter beginning of the vendor is not enough.
TEST_F(OpenALDeviceTest, KeepsOnlyCreativeLibrariesThatOfferEax3)
{
    struct Case
    {
        const char* Name;
        const char* Vendor;
        bool HasVendor;
        const char* Extension;
        const char* Refusal; // empty: accepted
    };
    const Case cases[] = {
        {"Creative with EAX3.0", "Creative Labs Inc.", true, "EAX3.0", ""},
        {"community library", "OpenAL Community", true, "EAX3.0", "vendor 'OpenAL Community' is not Creative's"},
        {"vendor one letter short", "Creativ", true, "EAX3.0", "is not Creative's"},
        {"Creative without EAX3.0", "Creative Labs Inc.", true, "EAX2.0", "lacks EAX3.0"},
        {"no vendor", "", false, "EAX3.0", "names no vendor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts the case afresh. Closing the device also makes the library forget that it was
        // tried; otherwise a refusal in one case would stop the next from loading.
        TearDown();
        SetUp();
        g_al.Vendor = c.Vendor;
        g_al.HasVendor = c.HasVendor;
        g_al.Extensions = {c.Extension};
        // Both captures must exist before Open, which writes the lines. One takes the information
        // line of an accepted library, the other the warning of a refused one.
        InfoLogCapture log(kZefLogInformation, kZefLogEngineSet);
        InfoLogCapture warnings(kZefLogWarning, kZefLogEngineSet);
        OpenALDevice& device = OpenALDevice::Shared();
        const bool accepted = *c.Refusal == 0;
        EXPECT_EQ(device.Open(NullOutput()), accepted ? 0 : kSoundDeviceFailed);
        EXPECT_EQ(device.IsOpen(), accepted);
        // A refused library is not left loaded, although it had to be opened and asked for its
        // vendor first.
        EXPECT_EQ(OpenALLibrary::Shared().IsLoaded(), accepted);
        if (accepted) {
            EXPECT_EQ(OpenALLibrary::Shared().DeviceName(), "Fake Output");
            EXPECT_NE(log.Text().find("OpenAL: using 'Fake Output'"), std::string::npos) << log.Text();
            // The accepted device stays open here; the TearDown of the next case or of the fixture
            // closes it.
            continue;
        }
        // Let go again, with one line that says why; a second open does not try again.
        EXPECT_NE(OpenALLibrary::Shared().Refusal().find(c.Refusal), std::string::npos)
            << OpenALLibrary::Shared().Refusal();
        EXPECT_NE(warnings.Text().find("sound is mixed in software"), std::string::npos) << warnings.Text();
        EXPECT_EQ(g_al.ModuleCloses, 1);
        EXPECT_EQ(device.Open(NullOutput()), kSoundDeviceFailed);
        // Still 1 after the second Open: a refusal is remembered until the device is closed, so
        // the library is not loaded and asked again.
        EXPECT_EQ(g_al.ModuleOpens, 1);
    }
}

// Breaks one step of the opening at a time, in the order the steps run. The check that earlier
// steps were undone sits in TearDown: a context that could not be made current must still be
// destroyed, its device closed and the module released, or the paired counters differ.
TEST_F(OpenALDeviceTest, EveryFailingStepUndoesTheOnesBefore)
{
    struct Case
    {
        const char* Name;
        std::function<void()> Arrange;
        const char* Refusal;
    };
    const Case cases[] = {
        {"library missing", [] { g_al.Missing = true; }, "no library libopenal.so.1 (file not found)"},
        {"no context functions", [] { g_al.MissingSymbols = {"alcCreateContext"}; },
         "the library lacks its context functions"},
        {"default output refused", [] { g_al.DefaultOpenFails = true; }, "the default output cannot be opened"},
        {"context creation fails", [] { g_al.ContextFails = true; }, "no context on 'Fake Output'"},
        {"context not made current", [] { g_al.MakeCurrentFails = true; },
         "the context on 'Fake Output' cannot be made current"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Besides resetting the state, this checks the counters of the previous case.
        TearDown();
        SetUp();
        c.Arrange();
        EXPECT_EQ(OpenALDevice::Shared().Open(NullOutput()), kSoundDeviceFailed);
        EXPECT_EQ(OpenALLibrary::Shared().Refusal(), c.Refusal);
        EXPECT_FALSE(OpenALLibrary::Shared().IsLoaded());
        // The sound device then plays without hardware.
        SoundMixDevice mix;
        // Open succeeds although the library failed. A missing library costs the hardware voices,
        // not the sound device.
        ASSERT_EQ(mix.Open(NullOutput()), 0);
        EXPECT_FALSE(mix.HasHardware());
        EXPECT_FALSE(mix.Caps().HardwareActive);
        EXPECT_EQ(mix.Caps().Hardware2DFlags, 0u);
    }
}

// Two ways to keep the library out: asking for a particular output, and switching hardware off.
// The module count is read once at the end and covers both.
TEST_F(OpenALDeviceTest, NamedOutputOrNoHardwareLoadsNothing)
{
    SoundDeviceInitParams named = NullOutput();
    int id = 0;
    // Any non-null pointer means a named output, so the value of id plays no part.
    named.DeviceId = &id;
    EXPECT_EQ(OpenALDevice::Shared().Open(named), kSoundDeviceFailed);
    SoundDeviceInitParams noHardware = NullOutput();
    noHardware.NoHardware = 1;
    SoundMixDevice mix;
    ASSERT_EQ(mix.Open(noHardware), 0);
    EXPECT_FALSE(mix.HasHardware());
    EXPECT_EQ(g_al.ModuleOpens, 0);
}

// The engine decides by whether alGetProcAddress can find alGenSources. If it can, entry points
// are bound through it; if it cannot, or does not exist, they come from the module's exports.
// Playing has to be bound in all three cases.
TEST_F(OpenALDeviceTest, EntryPointsGoThroughTheLibraryWhenItKnowsTheSourceCalls)
{
    struct Case
    {
        const char* Name;
        bool HasProcAddress;
        bool KnowsSources;
        bool Through;
    };
    const Case cases[] = {
        {"look-up knows sources", true, true, true},
        {"look-up without sources", true, false, false},
        {"no look-up", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        g_al.HasProcAddress = c.HasProcAddress;
        g_al.ProcAddressKnowsSources = c.KnowsSources;
        ASSERT_EQ(OpenALDevice::Shared().Open(NullOutput()), 0);
        EXPECT_EQ(OpenALLibrary::Shared().BindsThroughLibrary(), c.Through);
        EXPECT_NE(OpenALLibrary::Shared().Bind(OpenALLibrary::kSourcePlay), nullptr);
        EXPECT_EQ(Contains(g_al.ProcLookUps, "alSourcePlay"), c.Through);
        // Bound once and kept.
        const size_t lookUps = g_al.SymbolLookUps.size() + g_al.ProcLookUps.size();
        // The count taken before adds both logs, so a repeated look-up by either route would show.
        OpenALLibrary::Shared().Bind(OpenALLibrary::kSourcePlay);
        EXPECT_EQ(g_al.SymbolLookUps.size() + g_al.ProcLookUps.size(), lookUps);
    }
}

// Follows one device from opening to closing: the first listener settings, the translation of EAX
// errors, a suspend and process pair, and what is left afterwards.
TEST_F(OpenALDeviceTest, OpenSetsUpTheListenerAndCloseLetsTheLibraryGo)
{
    OpenALDevice& device = OpenALDevice::Shared();
    ASSERT_EQ(device.Open(NullOutput()), 0);
    // The exact tail of the calls made by Open. Room is property 5, as the direct set further down
    // shows; here the same number goes out with its top bit set.
    const std::vector<std::string> listener = {
        "alDistanceModel 0",
        "alListener3f 1004 0 0 0",
        "alListener3f 1006 0 0 0",
        "EAXSet listener 80000005 0 -10000",
        "EAXSet listener 80000018 0 0",
    };
    // Comparison starts at alDistanceModel, so context calls before it are ignored, while an extra
    // call after the listener set-up would fail the test.
    auto first = std::find(g_al.Calls.begin(), g_al.Calls.end(), listener[0]);
    ASSERT_NE(first, g_al.Calls.end());
    EXPECT_EQ(std::vector<std::string>(first, g_al.Calls.end()), listener);
    // The master gain of one half, which later tests find again in every gain sent: a source at
    // full gain goes out as 0.5.
    EXPECT_FLOAT_EQ(OpenALLibrary::Shared().Scale(), 0.5f);
    // Listener properties go to the library with no source; its errors come back as results.
    int32_t room = -1000;
    EXPECT_EQ(device.EaxSet(kOpenALEaxListenerSet, kEaxListenerRoom, &room, sizeof(room)), 0);
    EXPECT_EQ(g_al.Calls.back(), "EAXSet listener 5 0 -1000");
    // Three of the library's named errors become the same result, running out of memory has its
    // own, and a code outside those named here becomes the general device failure.
    const struct
    {
        int32_t Library;
        int32_t Result;
    } answers[] = {{0, 0},
                   {kALInvalidName, -3},
                   {kALInvalidValue, -3},
                   {kALInvalidOperation, -3},
                   {kALOutOfMemory, kSoundSampleMemory},
                   {0xA002, kSoundDeviceFailed}};
    for (const auto& a : answers) {
        g_al.EaxAnswer = a.Library;
        EXPECT_EQ(device.EaxSet(kOpenALEaxListenerSet, kEaxListenerRoom, &room, sizeof(room)), a.Result) << a.Library;
    }
    // The answer is put back to success so that the last row's error does not reach the calls that
    // follow.
    g_al.EaxAnswer = 0;
    device.Suspend();
    device.Process();
    // Suspend and Process form a pair, and the state is back at 0 once both have run.
    EXPECT_EQ(OpenALLibrary::Shared().ScaleState(), 0);

    g_al.Calls.clear();
    device.Close();
    EXPECT_FALSE(OpenALLibrary::Shared().IsLoaded());
    // Closing clears the memory of the attempt too, so the next Open tries the library again.
    EXPECT_FALSE(OpenALLibrary::Shared().LoadAttempted());
    // Destroying the context, closing the device and closing the module only raise counters, so
    // the one recorded call is the one that makes no context current.
    EXPECT_EQ(g_al.Calls, std::vector<std::string>{"alcMakeContextCurrent none"});

    SoundDeviceInitParams noHardware = NullOutput();
    noHardware.NoHardware = 1;
    SoundMixDevice software;
    ASSERT_EQ(software.Open(noHardware), 0);
    EXPECT_EQ(software.SetHardwareProperty(kOpenALEaxListenerSet, kEaxListenerRoom, &room, sizeof(room)),
              kSoundDeviceFailed);
    // With no library loaded there is nothing to bind, and the answer is null even though this
    // entry point was available before.
    EXPECT_EQ(OpenALLibrary::Shared().Bind(OpenALLibrary::kSourcePlay), nullptr);
}

// Covers a buffer's own life apart from voices: what it refuses, its two-channel copy, and the
// reference that keeps the library loaded.
TEST_F(OpenALDeviceTest, BuffersRefuseWideSamplesAndHoldTheLibrary)
{
    OpenALDevice& device = OpenALDevice::Shared();
    ASSERT_EQ(device.Open(NullOutput()), 0);
    OpenALBuffer wide;
    // The values start with sample format, channels, rate and length in bytes. Four channels are
    // refused, and the buffer is left without a name.
    EXPECT_EQ(wide.Create(VoiceBufferFormat{1, 4, 44100, 64, 0, 0, kSilence}), kSoundTooManyChannels);
    EXPECT_EQ(wide.Name(), OpenALBuffer::kAbsent);
    g_al.BufferDataFails = true;
    EXPECT_EQ(wide.Create(VoiceBufferFormat{1, 1, 44100, 64, 0, 0, kSilence}), kSoundBufferMismatch);
    // The name had already been made when the data was refused, so it must be given back.
    EXPECT_TRUE(Contains(g_al.Calls, "alDeleteBuffers 1"));
    g_al.BufferDataFails = false;

    // An 8-bit mono sample and its two-channel copy.
    OpenALBuffer buffer;
    g_al.Calls.clear();
    ASSERT_EQ(buffer.Create(VoiceBufferFormat{2, 1, 22050, 64, 0, 0, kSilence}), 0);
    // The copy holds each one-byte sample twice: 64 bytes of mono become 128 bytes at the same
    // rate. It is a second library buffer with its own name.
    ASSERT_EQ(buffer.MakeStereoCopy(), 0);
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{"alGenBuffers 1", "alBufferData 1100 64 22050", "alGenBuffers 1",
                                                    "alBufferData 1102 128 22050"}));
    EXPECT_EQ(buffer.BufferFlags(), uint32_t(OpenALBuffer::kHasBuffer | OpenALBuffer::kHasStereoCopy));

    // The last buffer let go after the device closed takes the library with it.
    device.Close();
    EXPECT_TRUE(OpenALLibrary::Shared().IsLoaded());
    // The device has already let go, so this buffer holds the last reference. Deleting it unloads
    // the library and clears both names.
    buffer.Delete();
    EXPECT_FALSE(OpenALLibrary::Shared().IsLoaded());
    EXPECT_EQ(buffer.Name(), OpenALBuffer::kAbsent);
    EXPECT_EQ(buffer.StereoName(), OpenALBuffer::kAbsent);
}

// Takes one static voice through start, pause and resume, a timed stop, the end of its data and
// release, checking the exact calls where order matters.
TEST_F(OpenALDeviceTest, TwoDimensionalVoicePlaysStopsAndResumes)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    EXPECT_EQ(mix.Caps().Hardware2DFlags, 0x12417u); // with the flags of the game's sources
    VoiceBufferFormat data{1, 1, 22050, 64, 0, 0, kSilence};
    VoiceSource source;
    source.Buffer = &data;
    source.Gain = 0.8f;
    source.Dirty = kVoiceDirtyVolume | kVoiceDirtyPitch;
    DeviceVoice* voice = nullptr;
    // The arguments are 3-D or not, the voice flags, the source, and where to put the voice.
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->IsSoftware());
    EXPECT_FALSE(voice->Is3D());

    g_al.Calls.clear();
    EXPECT_EQ(voice->Start(source), DeviceVoice::kPlaying);
    EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
    // The old buffer is detached before the new one is filled and attached, and gain, pitch and
    // send are set before playing, so the first sound already has the right level. Source 1 was
    // the first name given out, hence buffer 102.
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{
                              "alSourcei 1009 0",
                              "alGenBuffers 1",
                              "alBufferData 1101 64 22050",
                              "alSourcei 1009 102",
                              "alSourcef 1021 0",
                              "alSourcei 1007 0",
                              "alSourcef 100a 0.4", // the source's gain at the master gain of one half
                              "alSourcef 1003 1",
                              "EAXSet buffer 7 1 0",
                              "alSourcePlay",
                          }));

    // Stopped at once it pauses; played again it resumes.
    g_al.Calls.clear();
    // With nothing marked as changed no property is sent again, which leaves only pause and play
    // in the record.
    source.Dirty = 0;
    // A stop time already reached pauses at once and answers true. A later one answers false and
    // is left to ProcessBlock.
    EXPECT_TRUE(voice->SetStopTime(0));
    EXPECT_EQ(voice->Restart(0), DeviceVoice::kPlaying);
    EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{"alSourcePause", "alSourcePlay"}));

    // A stop time stops it in the block that reaches it.
    EXPECT_FALSE(voice->SetStopTime(500));
    EXPECT_EQ(voice->ProcessBlock(source, 100), DeviceVoice::kPlaying);
    EXPECT_EQ(voice->ProcessBlock(source, 500), DeviceVoice::kStopped);
    // A timed stop pauses the library's source instead of stopping it, so Restart can go on from
    // the same place.
    EXPECT_EQ(g_al.SourceState, kALPaused);

    // The library finishing the data finishes the voice.
    EXPECT_EQ(voice->Restart(600), DeviceVoice::kPlaying);
    // Lets the voice start again in the library; only then does a stopped source mean that the
    // data has run out.
    voice->ProcessBlock(source, 600);
    g_al.SourceState = 0x1014;
    EXPECT_EQ(voice->ProcessBlock(source, 700), DeviceVoice::kFinished);

    g_al.Calls.clear();
    mix.ReleaseVoice(voice);
    // OpenAL refuses to delete a buffer that is still attached to a source, so detaching has to
    // come first. The source itself goes last.
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{"alSourcei 1009 0", "alDeleteBuffers 1", "alSourcei 1009 0",
                                                    "alDeleteSources 1"}));
}

// The library plays 8- and 16-bit data of one or two channels, a static buffer or a queue, for
// the flags of the game's own sources too; anything else is mixed in software.
TEST_F(OpenALDeviceTest, LibraryVoicesTakeStaticAndQueuedDataOfTwoChannelsAtMost)
{
    SoundMixDevice mix;
    ASSERT_EQ(mix.Open(NullOutput()), 0);
    VoiceBufferFormat mono{1, 1, 22050, 64, 0, 0, kSilence};
    VoiceBufferFormat stereo8{2, 2, 22050, 64, 0, 0, kSilence};
    // Forty-eight bytes are four frames of six 16-bit samples.
    VoiceBufferFormat six{1, 6, 22050, 48, 0, 0, kSilence};
    // The second value of a queued buffer is its start time; 0 makes it due at once.
    VoiceQueuedBuffer monoQueue[1] = {{&mono, 0}};
    VoiceQueuedBuffer sixQueue[1] = {{&six, 0}};
    struct Case
    {
        const char* Name;
        const VoiceBufferFormat* Buffer;
        const VoiceQueuedBuffer* Queue;
        uint32_t QueueCount;
        bool Is3D;
        uint32_t Flags;
        bool Library;
    };
    const Case cases[] = {
        {"static mono", &mono, nullptr, 0, false, 0x3, true},
        {"static stereo 8-bit", &stereo8, nullptr, 0, false, 0x3, true},
        {"queued mono", nullptr, monoQueue, 1, false, 0x3, true},
        {"the game's 2-D flags, queued", nullptr, monoQueue, 1, false, 0x10403, true},
        {"the game's 3-D flags", &mono, nullptr, 0, true, 0x900483, true},
        {"the game's 3-D flags with room effects, queued", nullptr, monoQueue, 1, true, 0x902403, true},
        {"a gain table", &mono, nullptr, 0, false, 0x40000, false},
        {"static six channels", &six, nullptr, 0, false, 0x3, false},
        {"queued six channels", nullptr, sixQueue, 1, false, 0x3, false},
        {"a queue with nothing in it", nullptr, monoQueue, 0, false, 0x3, false},
    };
    for (const Case& c : cases) {
        VoiceSource source;
        source.Buffer = c.Buffer;
        source.Queue = c.Queue;
        source.QueueCount = c.QueueCount;
        DeviceVoice* voice = nullptr;
        // Acquiring succeeds in every row. What the library will not take gets a software voice,
        // so the two are told apart only by IsSoftware.
        ASSERT_EQ(mix.AcquireSourceVoice(c.Is3D, c.Flags, source, &voice), 0) << c.Name;
        EXPECT_EQ(!voice->IsSoftware(), c.Library) << c.Name;
        // Given back per case, so no row depends on voices that earlier rows still hold.
        mix.ReleaseVoice(voice);
    }
}

namespace {
// The hand-back function gets no pointer to the test, so the order is kept in a global. It carries
// over between tests and must be cleared before use.
std::vector<const VoiceBufferFormat*> g_handedBack;
void RecordHandBack(VoiceSource&, const VoiceBufferFormat* buffer)
{
    g_handedBack.push_back(buffer);
}
// Searching backwards from position 0 can only match at the start of an entry, so this counts a
// call whatever its arguments are.
size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    return size_t(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}
} // namespace

// A queued source streams through the library's buffer queue: one buffer is queued per update
// once its start time has come, each buffer the library has played goes back to the source
// oldest first, a queue that ran dry is played again, and the voice ends when all is played.
TEST_F(OpenALDeviceTest, QueuedBuffersStreamThroughTheLibrarysQueue)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    // Every byte differs from the others, so a piece that is lost, repeated or out of order
    // changes the collected bytes.
    uint8_t bytes[64];
    for (uint8_t i = 0; i < 64; ++i)
        bytes[i] = i;
    VoiceBufferFormat blocks[3] = {
        {1, 1, 22050, 32, 0, 0, bytes}, {1, 1, 22050, 16, 0, 0, bytes + 32}, {1, 1, 22050, 16, 0, 0, bytes + 48}};
    // Two buffers are due from the start, the third only at time 1000. Their lengths of 32, 16 and
    // 16 bytes cover the 64 bytes exactly.
    VoiceQueuedBuffer queue[3] = {{&blocks[0], 0}, {&blocks[1], 0}, {&blocks[2], 1000}};
    VoiceSource source;
    source.Queue = queue;
    source.QueueCount = 3;
    source.BufferDone = &RecordHandBack;
    source.Loop = true; // a stream's source loops; what it hands back is not played again
    source.Dirty = kVoiceDirtyVolume | kVoiceDirtyPitch;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x10403, source, &voice), 0);
    ASSERT_FALSE(voice->IsSoftware());
    // The cast relies on the check just above: a voice that is not software is one of the
    // library's.
    auto* library = static_cast<OpenALVoice*>(voice);
    g_handedBack.clear();
    g_al.BufferBytes.clear();
    g_al.Calls.clear();

    EXPECT_EQ(voice->Cue(source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
    EXPECT_TRUE(Contains(g_al.Calls, "alSourcei 1007 0")) << "a queue never loops in the library";
    EXPECT_TRUE(Contains(g_al.Calls, "alSourcePlay"));
    // One buffer went out with Cue and one with the first update.
    EXPECT_EQ(CountCalls(g_al.Calls, "alSourceQueueBuffers"), 2u);
    EXPECT_EQ(library->QueuedBlocks(), 2u);
    // The third buffer waits for its start time.
    EXPECT_EQ(voice->ProcessBlock(source, 999), DeviceVoice::kPlaying);
    EXPECT_EQ(library->QueuedBlocks(), 2u);

    // The first buffer played: off the queue and back to the source; the third goes on.
    g_al.Processed = 1;
    EXPECT_EQ(voice->ProcessBlock(source, 1000), DeviceVoice::kPlaying);
    EXPECT_EQ(g_handedBack, (std::vector<const VoiceBufferFormat*>{&blocks[0]}));
    // Still two: the played buffer left the queue and the third, now due, was added in the same
    // update.
    EXPECT_EQ(library->QueuedBlocks(), 2u);
    EXPECT_EQ(g_al.Queued, 2);
    EXPECT_EQ(g_al.BufferBytes, std::vector<uint8_t>(bytes, bytes + 64)) << "every byte, in order";

    // The library ran dry while buffers are queued: it is played again.
    g_al.SourceState = 0x1014;
    g_al.Calls.clear();
    EXPECT_EQ(voice->ProcessBlock(source, 1100), DeviceVoice::kPlaying);
    EXPECT_EQ(g_al.Calls.back(), "alSourcePlay");

    // A count of played buffers above what the queue holds is taken for what it holds; with all
    // played and nothing more queued the voice has finished.
    g_al.Processed = 5;
    EXPECT_EQ(voice->ProcessBlock(source, 1200), DeviceVoice::kFinished);
    // The list also holds the buffer handed back earlier. The fake reported five played, but only
    // the two still queued were taken off, oldest first.
    EXPECT_EQ(g_handedBack, (std::vector<const VoiceBufferFormat*>{&blocks[0], &blocks[1], &blocks[2]}));
    EXPECT_EQ(library->QueuedBlocks(), 0u);
    EXPECT_EQ(g_al.Queued, 0);
    mix.ReleaseVoice(voice);
}

// A queue no one is handed back to plays round again while its source loops (the first buffer is
// queued again after the last); a queue the library refuses finishes the voice at once.
TEST_F(OpenALDeviceTest, AKeptQueueLoopsRoundAndARefusedOneFinishes)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    VoiceBufferFormat blocks[2] = {{1, 1, 22050, 32, 0, 0, kSilence}, {1, 1, 22050, 16, 0, 0, kSilence}};
    VoiceQueuedBuffer queue[2] = {{&blocks[0], 0}, {&blocks[1], 0}};
    VoiceSource source;
    source.Queue = queue;
    source.QueueCount = 2;
    // Looping with no BufferDone set: the buffers stay with the source, so they can be queued
    // again.
    source.Loop = true;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    ASSERT_FALSE(voice->IsSoftware());
    g_al.Calls.clear();
    EXPECT_EQ(voice->Cue(source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
    // One buffer played makes the next update queue another. Both have been used by then, so it is
    // the first one again.
    g_al.Processed = 1;
    EXPECT_EQ(voice->ProcessBlock(source, 100), DeviceVoice::kPlaying);
    // QueueRead is the index of the next buffer to queue. After buffers 0, 1 and 0 again it stands
    // at 1.
    EXPECT_EQ(source.QueueRead, 1u);
    std::vector<std::string> data;
    // The differing lengths identify the buffers: 32, 16, then 32 shows the wrap.
    for (const std::string& call : g_al.Calls)
        if (call.rfind("alBufferData", 0) == 0)
            data.push_back(call);
    EXPECT_EQ(data, (std::vector<std::string>{"alBufferData 1101 32 22050", "alBufferData 1101 16 22050",
                                              "alBufferData 1101 32 22050"}));
    mix.ReleaseVoice(voice);

    // Refused: the voice finishes and the failure is recorded.
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    // The source remembers where the previous voice left off, so it is set back to begin with the
    // first buffer.
    source.QueueRead = 0;
    g_al.QueueFails = true;
    // Takes away any result recorded earlier, so the one read after Cue can only come from the
    // refused queueing.
    SoundTakePendingResult();
    EXPECT_EQ(voice->Cue(source, 0), DeviceVoice::kFinished);
    EXPECT_EQ(SoundTakePendingResult(), kSoundDeviceFailed);
    EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kFinished);
    mix.ReleaseVoice(voice);
}

// The game's streamed sound (music, say) on a device whose library is accepted: its channel's
// source gets a library voice, and the whole stream goes through the library's queue, block after
// block in order, until the sound ends.
TEST_F(OpenALDeviceTest, AStreamedSoundOfTheGamePlaysThroughTheLibrarysQueue)
{
    constexpr uint32_t kFrames = 6000; // at 22050 Hz
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 5;
    samples.Flags = 2; // streamed
    samples.Alignment = 512;
    SoundBytes tone(kFrames * 2);
    // A 16-bit little-endian counter: frame 300 is stored as 44 and 1. Apart from frame 0 no frame
    // is all zero, so no block of the sample can be mistaken for silence.
    for (size_t i = 0; i < tone.size(); i += 2) { // each frame its own number
        tone[i] = uint8_t(i / 2);
        tone[i + 1] = uint8_t(i / 512);
    }
    samples.Samples = {{1, 1, 22050, 0, 0, tone, ""}};
    files.Put("Audio/music.sab", SoundWriteSampleBank(samples));
    SoundTestObjectBank objects;
    objects.Id = 5;
    SoundTestObject tune;
    tune.Entries = {{5, 0, 0, 0, 0, 0}};
    tune.Name = "tune";
    objects.Objects = {tune};
    files.Put("Audio/music.sob", SoundWriteObjectBank(objects));

    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    settings.StreamBlockSize = 2048; // the sample takes six blocks
    settings.BlocksPerStream = 3;
    // Software output goes to a capturing back end, while the hardware side still uses the shared
    // library object, here with the fake behind it.
    settings.Device = []() -> SoundDevice* { return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd); };
    ASSERT_TRUE(system.LoadProject("p", settings));
    // The device is known to be of this type because the factory above made it.
    auto* mix = static_cast<SoundMixDevice*>(system.Core().Device());
    ASSERT_TRUE(mix->HasHardware());
    ASSERT_EQ(system.LoadSampleBank("music", 63), 5);
    ASSERT_EQ(system.LoadObjectBank("music", -1), 5);
    SoundObject* object = system.FindSound("tune");
    ASSERT_NE(object, nullptr);
    SoundInstance* instance = object->CreateInstance();
    ASSERT_NE(instance, nullptr);
    g_al.BufferBytes.clear();
    g_al.BufferSizes.clear();
    g_al.Calls.clear();
    ASSERT_TRUE(instance->Play());
    // The library plays one queued buffer per update; the streaming thread reads ahead on its own.
    bool onLibrary = false;
    // The bound ends the test if the sound never stops; the state check after the loop then
    // reports it.
    for (int i = 0; i < 3000 && (instance->State() & kSoundInstanceStateMask) != kSoundInstanceStopped; ++i) {
        BlockCaptureBackEnd::s_budget = 1;
        system.Update();
        // Remembered across rounds, because the voice is gone by the time the sound has stopped.
        onLibrary = onLibrary || mix->SoundingVoices(SoundMixDevice::kHardware2D) > 0;
        EXPECT_EQ(mix->SoundingVoices(SoundMixDevice::kSoftware2D), 0);
        // Plays the part of the output: one more queued buffer counts as played per round, and
        // never more than are queued.
        if (g_al.Queued > g_al.Processed)
            ++g_al.Processed;
        // Gives the streaming thread time to read. Without a pause the rounds could run out before
        // the blocks arrive.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(instance->State() & kSoundInstanceStateMask, uint32_t(kSoundInstanceStopped));
    EXPECT_TRUE(onLibrary);
    // Every buffer queued was handed back. Where the reading fell behind the stream gave a block
    // of silence in between; the rest is the whole sample, in order.
    EXPECT_EQ(CountCalls(g_al.Calls, "alSourceQueueBuffers"), CountCalls(g_al.Calls, "alSourceUnqueueBuffers"));
    std::vector<uint8_t> heard;
    size_t at = 0;
    // Cuts the joined bytes back into the buffers they came in and leaves out those that are
    // wholly zero.
    for (size_t size : g_al.BufferSizes) {
        const auto begin = g_al.BufferBytes.begin() + std::ptrdiff_t(at);
        const auto end = begin + std::ptrdiff_t(size);
        if (std::any_of(begin, end, [](uint8_t b) { return b != 0; }))
            heard.insert(heard.end(), begin, end);
        at += size;
    }
    EXPECT_TRUE(heard == std::vector<uint8_t>(tone.begin(), tone.end())) << "the whole sample, in order";
    // The instance goes back to its object before the system that owns the banks shuts down.
    object->ReleaseInstance(instance);
    system.Shutdown();
}

// A pitch the library rejects is multiplied by 0.8 and tried again: with a limit of 2, pitch 3
// goes to 2.4 and then 1.92, which passes. Zero and negative pitches are not sent at all.
TEST_F(OpenALDeviceTest, RefusedPitchIsLoweredUntilAccepted)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    VoiceBufferFormat data{1, 1, 22050, 64, 0, 0, kSilence};
    VoiceSource source;
    source.Buffer = &data;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    // The first update sends the start-up calls, so that the rows below see only the pitch.
    voice->Start(source);
    voice->ProcessBlock(source, 0);

    const struct
    {
        float Pitch;
        float Max;
        std::vector<std::string> Sent;
    } cases[] = {
        {3.0f, 2.0f, {"alSourcef 1003 3", "alSourcef 1003 2.4", "alSourcef 1003 1.92"}},
        {1.5f, 2.0f, {"alSourcef 1003 1.5"}},
        {0.0f, 2.0f, {}},
        {-1.0f, 2.0f, {}},
    };
    for (const auto& c : cases) {
        g_al.MaxPitch = c.Max;
        g_al.Calls.clear();
        source.Pitch = c.Pitch;
        source.Dirty = kVoiceDirtyPitch;
        voice->ProcessBlock(source, 0);
        EXPECT_EQ(g_al.Calls, c.Sent) << c.Pitch;
    }
    // A library that refuses every pitch is asked a bounded number of times.
    g_al.MaxPitch = -1.0f;
    g_al.Calls.clear();
    // Lowering 1e30 by a fifth at a time would take about 310 tries just to reach 1, so the limit
    // of 64 calls proves that the number of tries is capped. Dirty still holds the pitch mark from
    // the last row.
    source.Pitch = 1e30f;
    voice->ProcessBlock(source, 0);
    EXPECT_GT(g_al.Calls.size(), 1u);
    EXPECT_LE(g_al.Calls.size(), 64u);
    mix.ReleaseVoice(voice);
}

// Follows the level through attack, hold, decay, the final level and release. The envelope's
// lengths are in seconds while the clock counts microseconds.
TEST_F(OpenALDeviceTest, VolumeEnvelopeReachesTheGainAndItsReleaseEndsTheVoice)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    VoiceBufferFormat data{1, 1, 22050, 64, 0, 0, kSilence};
    const VolumeEnvelope envelope{0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    VoiceSource source;
    source.Buffer = &data;
    source.Loop = true;
    source.VolumeEnv = &envelope;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    auto* openal = static_cast<OpenALVoice*>(voice);
    voice->Start(source);
    using V = OpenALVoice;
    // Times in microseconds, the runtime clock's ticks.
    const struct
    {
        uint64_t Now;
        float Level;
        uint32_t State;
        int32_t Answer;
    } steps[] = {
        {0, 0.0f, V::kEnvelopeAttack, DeviceVoice::kPlaying},
        {500000, 0.5f, V::kEnvelopeAttack, DeviceVoice::kPlaying},
        {1000000, 1.0f, V::kEnvelopeHold, DeviceVoice::kPlaying},
        {2000000, 1.0f, V::kEnvelopeDecay, DeviceVoice::kPlaying},
        {2100000, 0.35355f, V::kEnvelopeDecay, DeviceVoice::kPlaying},
        {2200000, 0.5f, V::kEnvelopeFinal, DeviceVoice::kPlaying},
        {2900000, 0.5f, V::kEnvelopeFinal, DeviceVoice::kPlaying},
        {3000000, 0.5f, V::kEnvelopeRelease, DeviceVoice::kReleasing},
        {3500000, 0.5f * 0.0055243f, V::kEnvelopeRelease, DeviceVoice::kReleasing},
        {4000000, 0.5f / 32768.0f, V::kEnvelopeRelease, DeviceVoice::kReleasing},
        {4100000, 0.0f, V::kEnvelopeFinished, DeviceVoice::kFinished},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Now);
        // Release is asked for just before the update at the same time, so that update already
        // answers kReleasing.
        if (step.Now == 3000000)
            voice->SetReleaseTime(3000000);
        g_al.Calls.clear();
        // Nothing is marked as changed, so a gain that is sent comes from the envelope alone.
        source.Dirty = 0;
        EXPECT_EQ(voice->ProcessBlock(source, step.Now), step.Answer);
        EXPECT_NEAR(openal->EnvelopeLevel(), step.Level, 1e-5f);
        EXPECT_EQ(openal->Envelope(), step.State);
    }
    // The gain follows the level at the master gain of one half; the faded voice is stopped.
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{"alSourcef 100a 0", "alSourceStop"}));
    mix.ReleaseVoice(voice);
}

// The swing is in octaves, so up and down are factors of 2 and 1/2. The triangle starts when the
// wait of 0.5 s is over: a quarter of a period later, at 0.75 s, it is at the top, at 1.25 s at
// the bottom, and at 1.5 s back at the plain pitch.
TEST_F(OpenALDeviceTest, VibratoSwingsThePitchAnOctaveEachWay)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    VoiceBufferFormat data{1, 1, 22050, 64, 0, 0, kSilence};
    const VibratoLfo vibrato{0.5f, 1.0f, 1.0f};
    VoiceSource source;
    source.Buffer = &data;
    source.Vibrato = &vibrato;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(false, 0x3, source, &voice), 0);
    voice->Start(source);
    // Waiting half a second, then a triangle of one second between half and twice the pitch.
    const struct
    {
        uint64_t Now;
        const char* Pitch;
    } steps[] = {
        {0, "alSourcef 1003 1"},      {400000, "alSourcef 1003 1"},    {500000, "alSourcef 1003 1"},
        {750000, "alSourcef 1003 2"}, {1250000, "alSourcef 1003 0.5"}, {1500000, "alSourcef 1003 1"},
    };
    for (const auto& step : steps) {
        g_al.Calls.clear();
        // The pitch is expected on each step even with nothing marked as changed, because the
        // vibrato itself moves it.
        source.Dirty = 0;
        voice->ProcessBlock(source, step.Now);
        EXPECT_TRUE(Contains(g_al.Calls, step.Pitch)) << step.Now << ": " << ::testing::PrintToString(g_al.Calls);
    }
    mix.ReleaseVoice(voice);
}

// Goes in at the level of the engine's sources instead of voices, so the core's block loop has to
// find the voice, start it and notice its end.
TEST_F(OpenALDeviceTest, SourcesOfTheBlockLoopPlayThroughLibraryVoices)
{
    SoundCore core;
    SoundPoolSizes sizes;
    ASSERT_TRUE(core.Initialise(sizes, NullOutput(), &SoundCreateMixDevice));
    auto* mix = static_cast<SoundMixDevice*>(core.Device());
    ASSERT_TRUE(mix->HasHardware());
    SoundSource* source = core.NewSource2D(0x3);
    ASSERT_NE(source, nullptr);
    SoundSourceBuffer buffer;
    buffer.Data = kSilence;
    buffer.Format = 1;
    buffer.Channels = 1;
    buffer.Rate = 22050;
    buffer.Length = sizeof(kSilence);
    ASSERT_TRUE(source->SetBuffer(&buffer));
    // The argument asks for looping, which shows as parameter 1007 set to 1.
    ASSERT_TRUE(source->Play(true));
    core.RunBlocks();
    EXPECT_EQ(source->PlayState(), uint32_t(kSoundSourcePlaying));
    EXPECT_TRUE(Contains(g_al.Calls, "alSourcei 1007 1"));
    EXPECT_TRUE(Contains(g_al.Calls, "alSourcePlay"));
    EXPECT_EQ(mix->SoundingVoices(SoundMixDevice::kHardware2D), 1);

    // Stopped, it pauses; played again, it resumes; the library ending it stops the source.
    source->Stop();
    EXPECT_EQ(source->PlayState(), uint32_t(kSoundSourceEnded));
    EXPECT_EQ(g_al.SourceState, kALPaused);
    // A source that was stopped no longer counts as sounding, although its library source is only
    // paused and ready to go on.
    EXPECT_EQ(mix->SoundingVoices(SoundMixDevice::kHardware2D), 0);
    ASSERT_TRUE(source->Play(true));
    core.RunBlocks();
    EXPECT_EQ(g_al.SourceState, kALPlaying);
    EXPECT_EQ(source->PlayState(), uint32_t(kSoundSourcePlaying));
    g_al.SourceState = 0x1014;
    // Cleared so that the deletion checked below must belong to this run of blocks.
    g_al.Calls.clear();
    core.RunBlocks();
    // The two ways of ending differ. Stop leaves the source at kSoundSourceEnded with the
    // library's source paused; the library running out leaves it at kSoundSourceStopped and the
    // library's source is deleted.
    EXPECT_EQ(source->PlayState(), uint32_t(kSoundSourceStopped));
    EXPECT_TRUE(Contains(g_al.Calls, "alDeleteSources 1"));
    core.ReleaseSource2D(source);
    core.Shutdown();
}

// The rows fit 2000 × log10(distance gain × cone gain) plus the offset. Half gain gives -602, and
// a cone of 0.25 with offset -200 gives -1204 - 200 = -1404. The logarithm is held at -10000
// before the offset is added, so silence with offset 500 is -9500, and the sum is capped at 1000.
// The function needs no library, so no fixture is used.
TEST(OpenALVoiceLevelTest, DirectLevelFromDistanceAndConeGains)
{
    const struct
    {
        float Distance;
        float Cone;
        int32_t Offset;
        int32_t Level;
    } cases[] = {
        {1.0f, 1.0f, 0, 0},       {1.0f, 1.0f, 1500, 1000},   {0.5f, 1.0f, 0, -602},    {0.0f, 1.0f, 0, -10000},
        {1.0f, 0.0f, 500, -9500}, {1.0f, 0.25f, -200, -1404}, {1e-9f, 1.0f, 0, -10000}, {10.0f, 1.0f, -1500, 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenALVoice::DirectLevel(c.Distance, c.Cone, c.Offset), c.Level)
            << c.Distance << " " << c.Cone << " " << c.Offset;
}

// Checks which library calls each changed property leads to, and that unchanged ones send nothing.
TEST_F(OpenALDeviceTest, ThreeDimensionalUpdateSendsWhatChanged)
{
    SoundMixDevice mix;
    OpenOverLibrary(mix);
    VoiceBufferFormat data{1, 1, 22050, 64, 0, 0, kSilence};
    VoiceSource source;
    source.Buffer = &data;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(mix.AcquireSourceVoice(true, 0x3, source, &voice), 0);
    ASSERT_TRUE(voice->Is3D());
    ASSERT_FALSE(voice->IsSoftware());
    voice->Start(source);
    // The first update: a source at the listener is sent straight ahead, the room send goes out.
    source.Dirty = kVoiceDirtyVolume | kVoiceDirtyPitch | kVoiceDirtyPosition;
    // At distance 0 there is no direction to derive, so a fixed one is sent. The last component
    // shows as -0 because the engine's z axis is negated for OpenAL.
    source.Distance = 0.0f;
    source.RoomLevel = -300;
    g_al.Calls.clear();
    voice->ProcessBlock(source, 0);
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{
                              "alSourcef 1021 0",
                              "alSourcei 1007 0",
                              "EAXSet buffer 5 1 0",
                              "EAXSet buffer 7 1 -300",
                              "EAXSet buffer 8 1 0",
                              "EAXSet buffer 14 1 0",
                              "EAXSet listener 16 0 1167867904",
                              "alSourcef 100a 0.5",
                              "alSourcef 1003 1",
                              "alSourcefv 1004 0 1 -0",
                              "alSourcePlay",
                          }));

    // Flag 0x2000 decides where distance goes. Without it the gain of 0.5 becomes the direct level
    // -602 and the position is a unit direction. With it the gain is 0.5 × 0.5 = 0.25 and the
    // position is the direction times the distance of 5: 3, 0 and -4.
    const struct
    {
        const char* Name;
        uint32_t Flags;
        uint32_t Dirty;
        std::vector<std::string> Sent;
    } cases[] = {
        {"nothing any call listens to", 0x3, 0x10, {}},
        {"position as a unit direction",
         0x3,
         kVoiceDirtyPosition,
         {"EAXSet buffer 5 1 -602", "alSourcef 100a 0.5", "alSourcefv 1004 0.6 0 -0.8"}},
        {"distance in the gain, position as it stands",
         0x2003,
         kVoiceDirtyPosition,
         {"alSourcef 100a 0.25", "alSourcefv 1004 3 0 -4"}},
        {"Doppler", 0x3, kVoiceDirtyDoppler, {"alSourcef 1003 1.25"}},
        // The high bands the software voices take away, sent at the same reference.
        {"an occluded source's direct high band",
         0x3,
         0x400000,
         {"EAXSet buffer 5 1 -602", "EAXSet buffer 6 1 -1500", "EAXSet listener 16 0 1167867904"}},
        {"the room send's high band",
         0x3,
         0x1000000,
         {"EAXSet buffer 7 1 -300", "EAXSet buffer 8 1 -700", "EAXSet buffer 14 1 0",
          "EAXSet listener 16 0 1167867904"}},
    };
    // Set for all rows, yet they appear only in the last two: a value goes out when its own bit in
    // Dirty is set, not because it differs.
    source.DirectHF = -1500;
    source.RoomHF = -700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        source.Flags = c.Flags;
        source.Dirty = c.Dirty;
        // A unit vector, since 0.36 + 0.64 = 1, so the distance can be multiplied in directly.
        source.Direction[0] = 0.6f;
        source.Direction[1] = 0.0f;
        source.Direction[2] = 0.8f;
        source.Distance = 5.0f;
        source.DistanceGain = 0.5f;
        source.DopplerRatio = 1.25f;
        g_al.Calls.clear();
        EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
        EXPECT_EQ(g_al.Calls, c.Sent);
    }
    mix.ReleaseVoice(voice);
}

// Without an output there is no buffer whose free space would pace the mixer, so the device itself
// has to limit the block loop.
TEST_F(OpenALDeviceTest, OnlyTheLibraryPlayingStillRunsOneBlockPerUpdate)
{
    // An output that cannot open: the library alone plays.
    class ClosedOutput : public OutputBackEnd
    {
    public:
        bool Open(const void*, void*, bool) override { return false; }
        void Close() override {}
        bool Start(int32_t, int32_t) override { return false; }
        void Stop() override {}
        bool HasFreeBlock() override { return false; }
        int16_t* GetBlock() override { return nullptr; }
        void CommitBlock() override {}
        int32_t GetMinimumFrames() const override { return 128; }
    };
    SoundMixDevice mix(new ClosedOutput);
    ASSERT_EQ(mix.Open(NullOutput()), 0);
    ASSERT_TRUE(mix.HasHardware());
    EXPECT_EQ(mix.Output(), nullptr);
    // With no output for mixed sound the software voices are not offered either.
    EXPECT_EQ(mix.Caps().Software2DFlags, 0u);
    g_al.Calls.clear();
    // Limited to ten in the loop below, so that an answer that never turns false fails the count
    // instead of hanging.
    int blocks = 0;
    for (int update = 0; update < 3; ++update)
        while (mix.IsBlockDue() && blocks < 10) {
            mix.MixBlock();
            ++blocks;
        }
    // One block cycle per update: the answer alternates.
    EXPECT_EQ(blocks, 3);
    // With no voices a block consists only of the suspend and process pair that lets changes take
    // effect together.
    EXPECT_EQ(g_al.Calls, (std::vector<std::string>{"alcSuspendContext", "alcProcessContext", "alcSuspendContext",
                                                    "alcProcessContext", "alcSuspendContext", "alcProcessContext"}));
}

// The system's own OpenAL library (OpenAL Soft), on its null output.
TEST(OpenALSystemLibraryTest, IsRefusedButPlaysThroughItsEntryPoints)
{
    // A separate probe, closed again at once, so that a machine without the library fails with a
    // message naming the package.
    std::string error;
    void* probe = PlatLibraryOpen("libopenal.so.1", &error);
    ASSERT_NE(probe, nullptr) << error << " (the libopenal1 package provides it)";
    PlatLibraryClose(probe);

    OpenALLibrary& library = OpenALLibrary::Shared();
    library.SetModuleAccess(nullptr);
    SoundMixDevice refused;
    ASSERT_EQ(refused.Open(NullOutput()), 0);
    EXPECT_FALSE(refused.HasHardware());
    // The missing extension is the reason expected here, whatever vendor the library names.
    EXPECT_NE(library.Refusal().find("lacks EAX3.0"), std::string::npos) << library.Refusal();
    // Closing makes the library object forget the refusal; the wrapped module below would not be
    // tried otherwise.
    refused.Close();

    // The same library with its vendor and extension answers taken over plays a voice.
    static void* s_real = nullptr;
    // These are static because member functions of a local class cannot use the enclosing
    // function's ordinary locals.
    static const char* (*s_getString)(int32_t) = nullptr;
    static char (*s_isExtensionPresent)(const char*) = nullptr;
    struct Wrap
    {
        static void* Open(void*, std::string* why)
        {
            s_real = PlatLibraryOpen("libopenal.so.1", why);
            // The real functions are fetched first, since the two replacements pass on every
            // question they do not answer themselves.
            s_getString = reinterpret_cast<const char* (*)(int32_t)>(PlatLibrarySymbol(s_real, "alGetString"));
            s_isExtensionPresent =
                reinterpret_cast<char (*)(const char*)>(PlatLibrarySymbol(s_real, "alIsExtensionPresent"));
            return s_real;
        }
        static const char* GetString(int32_t param)
        {
            return param == kALVendor ? "Creative (test)" : s_getString(param);
        }
        static char IsExtensionPresent(const char* name)
        {
            return std::strcmp(name, "EAX3.0") == 0 ? 1 : s_isExtensionPresent(name);
        }
        static void* Symbol(void* module, const char* name)
        {
            if (std::strcmp(name, "alGetString") == 0)
                return reinterpret_cast<void*>(&GetString);
            if (std::strcmp(name, "alIsExtensionPresent") == 0)
                return reinterpret_cast<void*>(&IsExtensionPresent);
            if (std::strcmp(name, "alGetProcAddress") == 0)
                return nullptr; // every name through the exports, so the two above stay ours
            return PlatLibrarySymbol(module, name);
        }
    };
    const OpenALModuleAccess wrapped = {&Wrap::Open, &Wrap::Symbol, &PlatLibraryClose, nullptr};
    library.SetModuleAccess(&wrapped);
    {
        // The inner scope ends the mixer's life before the check that the library is unloaded.
        SoundMixDevice mix;
        ASSERT_EQ(mix.Open(NullOutput()), 0);
        ASSERT_TRUE(mix.HasHardware()) << library.Refusal();
        std::vector<int16_t> tone(44100);
        // A sawtooth of 100 samples, 441 Hz, from -15000 to 14700. The sum is done in unsigned
        // arithmetic and wraps below zero for the first half of each period; narrowing to 16 bits
        // brings the negative value back.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t((i % 100) * 300 - 15000);
        // The length is in bytes, so 44100 samples count as 88200.
        VoiceBufferFormat data{
            1, 1, 44100, uint32_t(tone.size() * 2), 0, 0, reinterpret_cast<const uint8_t*>(tone.data())};
        VoiceSource source;
        source.Buffer = &data;
        // The library plays in real time on its own, so looping keeps the source playing however
        // long the test takes to look.
        source.Loop = true;
        source.Dirty = kVoiceDirtyVolume | kVoiceDirtyPitch | kVoiceDirtyPosition;
        DeviceVoice* voice = nullptr;
        ASSERT_EQ(mix.AcquireSourceVoice(true, 0x3, source, &voice), 0);
        ASSERT_FALSE(voice->IsSoftware());
        // With the name the test can ask the library for the state directly, not only what the
        // voice believes.
        const uint32_t name = static_cast<OpenALVoice*>(voice)->SourceName();
        EXPECT_EQ(voice->Start(source), DeviceVoice::kPlaying);
        EXPECT_EQ(voice->ProcessBlock(source, 0), DeviceVoice::kPlaying);
        EXPECT_EQ(library.GetSourcei(name, kALSourceState), kALPlaying);
        EXPECT_EQ(library.GetSourcei(name, kALLooping), 1);
        EXPECT_TRUE(voice->SetStopTime(0));
        EXPECT_EQ(library.GetSourcei(name, kALSourceState), kALPaused);
        // No call so far, including those of the voice, left an error behind.
        EXPECT_EQ(library.GetError(), 0);
        mix.ReleaseVoice(voice);

        // A queue of four 20 ms pieces of the tone streams through the library's own queue: it
        // plays them in real time, and each comes back, in order, before the voice finishes.
        VoiceBufferFormat pieces[4];
        VoiceQueuedBuffer queue[4];
        for (uint32_t i = 0; i < 4; ++i) {
            pieces[i] = data;
            pieces[i].Length = 882 * 2;
            // The offset counts samples, not bytes: 882 samples are 20 ms at 44100 Hz, while the
            // length above is 1764 bytes.
            pieces[i].Data = reinterpret_cast<const uint8_t*>(tone.data() + i * 882);
            queue[i] = {&pieces[i], 0};
        }
        VoiceSource stream;
        stream.Queue = queue;
        stream.QueueCount = 4;
        stream.BufferDone = &RecordHandBack;
        stream.Dirty = kVoiceDirtyVolume | kVoiceDirtyPitch;
        ASSERT_EQ(mix.AcquireSourceVoice(false, 0x10403, stream, &voice), 0);
        ASSERT_FALSE(voice->IsSoftware());
        // Earlier tests may have left entries in this global.
        g_handedBack.clear();
        EXPECT_EQ(voice->Cue(stream, 0), DeviceVoice::kPlaying);
        int32_t answer = DeviceVoice::kPlaying;
        // The four pieces last 80 ms; the wide limit only keeps a stalled output from hanging the
        // test. A steady clock is not moved by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answer != DeviceVoice::kFinished && std::chrono::steady_clock::now() < deadline) {
            // The time stays 0 because all pieces are due from the start. Progress comes from the
            // library's own count of played buffers.
            answer = voice->ProcessBlock(stream, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(answer, DeviceVoice::kFinished);
        EXPECT_EQ(g_handedBack,
                  (std::vector<const VoiceBufferFormat*>{&pieces[0], &pieces[1], &pieces[2], &pieces[3]}));
        EXPECT_EQ(library.GetError(), 0);
        mix.ReleaseVoice(voice);
    }
    EXPECT_FALSE(library.IsLoaded());
    // The wrapped table is local to this test, so the library object must be back on the
    // platform's loader before it goes.
    library.SetModuleAccess(nullptr);
}
