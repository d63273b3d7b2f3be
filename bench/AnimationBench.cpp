// Animation: one channel (8, 32 or 256 keys) evaluated through the library's half-precision
// keys and binary search, and a 60-bone rig (translation and rotation of each bone, two clips
// cross-fading under the scheduler) updated once per frame; each against the same curves
// evaluated with a plain loop over single-precision keys (the baseline).
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefAnimCurve.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Default key count of MakeChannel, which the rig's channels use; over the 4 s clip this puts keys
// 4/31, about 0.129 s, apart.
constexpr int kRigKeys = 32;
constexpr int kBones = 60;
constexpr int kChannelsPerBone = 6; // translation and rotation
constexpr float kClipLength = 4.0f;
constexpr float kFrame = 1.0f / 60.0f;

void StartOnce()
{
    // The initialiser of a function-local static runs on the first call only, so every BuildRig
    // may call this and the classes are registered once.
    static const bool started = [] { return ZefSucceeded(ZefRegisterPendingClasses()); }();
    (void)started;
}

// keyCount keys over the clip with a wave of values and tangents; seed varies the curve.
XAnimChannelRecord MakeChannel(int seed, int keyCount = kRigKeys)
{
    XAnimChannelRecord channel;
    channel.Flags = kAnimChannelMustContribute;
    channel.SetInfinity(kInfinityCycle, kInfinityCycle);
    for (int k = 0; k < keyCount; ++k) {
        // Dividing by keyCount - 1 puts the last key exactly at kClipLength, so keyCount must be
        // at least 2. With 256 keys the spacing is about 0.0157 s, while half precision between 2
        // and 4 rounds to steps of 1/512, so the times stay distinct and ascending.
        const float t = kClipLength * float(k) / float(keyCount - 1);
        // Whole numbers from -5 to 5, which half precision holds exactly. Seed 1 gives -2, 5, 1
        // for the first three keys, and the pattern repeats every 11 keys.
        const float v = float((k * 7 + seed * 3) % 11) - 5.0f;
        channel.Keys.push_back(XAnimKey{ZefFloatToHalf(t), ZefFloatToHalf(v), ZefFloatToHalf(0.1f),
                                        ZefFloatToHalf(0.2f), ZefFloatToHalf(0.1f), ZefFloatToHalf(0.3f)});
    }
    return channel;
}

// The baseline: single-precision keys, found by walking from the first key.
struct PlainKey
{
    float Time, Value, InTime, InValue, OutTime, OutValue;
};

// Reads the keys back from half precision instead of recomputing them, so the baseline gets the
// same rounded numbers as the library. Callers convert before their timed loop.
std::vector<PlainKey> PlainKeys(const XAnimChannelRecord& channel)
{
    std::vector<PlainKey> keys;
    for (const XAnimKey& k : channel.Keys)
        keys.push_back({ZefHalfToFloat(k.Time), ZefHalfToFloat(k.Value), ZefHalfToFloat(k.InTime),
                        ZefHalfToFloat(k.InValue), ZefHalfToFloat(k.OutTime), ZefHalfToFloat(k.OutValue)});
    return keys;
}

// Needs at least one key and ascending times. Outside the keys it holds the first or last value
// and does not cycle, so callers wrap the time themselves.
float PlainEvaluate(const std::vector<PlainKey>& keys, float x)
{
    if (x <= keys.front().Time)
        return keys.front().Value;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key at or after x. The key before it lies strictly before x, so the
        // segment length l is above zero even if two keys share a time.
        if (keys[i].Time < x)
            continue;
        const PlainKey& a = keys[i - 1];
        const PlainKey& b = keys[i];
        // A third of each tangent gives the inner control points. The thirds cancel in the slopes:
        // MakeChannel's tangents give m1 = 0.3 / 0.1 = 3 and m2 = 0.2 / 0.1 = 2. A tangent time of
        // zero would divide by zero.
        const float x1 = a.Time + a.OutTime / 3.0f, y1 = a.Value + a.OutValue / 3.0f;
        const float x2 = b.Time - b.InTime / 3.0f, y2 = b.Value - b.InValue / 3.0f;
        const float m1 = (y1 - a.Value) / (x1 - a.Time);
        const float m2 = (b.Value - y2) / (b.Time - x2);
        const float l = b.Time - a.Time, d = b.Value - a.Value;
        // Coefficients of the cubic that meets both end values and both slopes. With l = 1, d = 0,
        // m1 = 3 and m2 = 2, c3 is 5 and c2 is -8; at u = 1 that gives 5 - 8 + 3 = 0, which is d,
        // with slope 15 - 16 + 3 = 2.
        const float c3 = (l * m2 + l * m1 - 2.0f * d) / (l * l * l);
        const float c2 = (3.0f * d - 2.0f * l * m1 - l * m2) / (l * l);
        const float u = x - a.Time;
        return ((c3 * u + c2) * u + m1) * u + a.Value;
    }
    return keys.back().Value;
}

void BM_ChannelEvaluation(benchmark::State& state)
{
    XAnimChannelRecord channel = MakeChannel(1, int(state.range(0)));
    float time = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZefEvaluateAnimChannel(channel, time));
        // About 308 steps cross the clip, so the samples spread over all segments and the plain
        // walk passes half the keys on average. Subtracting the length keeps the remainder, so the
        // next pass samples slightly different times.
        time += 0.013f;
        if (time > kClipLength)
            time -= kClipLength;
    }
}
BENCHMARK(BM_ChannelEvaluation)->Arg(8)->Arg(32)->Arg(256);

void BM_ChannelEvaluationPlainLoop(benchmark::State& state)
{
    // Same seed and key count as BM_ChannelEvaluation, hence the same curve; the time must advance
    // in the same way too for the two rows to compare.
    const std::vector<PlainKey> keys = PlainKeys(MakeChannel(1, int(state.range(0))));
    float time = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainEvaluate(keys, time));
        time += 0.013f;
        if (time > kClipLength)
            time -= kClipLength;
    }
}
BENCHMARK(BM_ChannelEvaluationPlainLoop)->Arg(8)->Arg(32)->Arg(256);

// Members are destroyed in reverse order, so the scheduler's pointer is released first and the
// root's last.
struct Rig
{
    ZefPtr<XGroup> Root;
    ZefPtr<XAnimClipLibrary> Library;
    ZefPtr<XAnimInstance> Instance;
    ZefPtr<XAnimScheduler> Scheduler;
};

// kBones groups with transform cores under one root; two clips animate every bone.
Rig BuildRig()
{
    StartOnce();
    Rig rig;
    rig.Root = ZefPtr<XGroup>(static_cast<XGroup*>(XGroup::CreateObject()));
    rig.Root->m_Name = "root";
    for (int b = 0; b < kBones; ++b) {
        ZefPtr<XGroup> bone(static_cast<XGroup*>(XGroup::CreateObject()));
        char name[16];
        // Gives bone00 to bone59. The library entries below build their NodePath with the same
        // format, and the two must stay identical for the channels to find their bones.
        std::snprintf(name, sizeof(name), "bone%02d", b);
        bone->m_Name = name;
        bone->SetCore(ZefPtr<XTransform>(static_cast<XTransform*>(XTransform::CreateObject())).Get());
        // A benchmark times the calls; their status is not what it measures.
        (void)rig.Root->AddChild(bone.Get());
    }
    (void)XTransform::sClass.Initialise();
    // Looked up by name once the class is initialised. The entries hold the index in 8 bits, so it
    // must stay below 256.
    const uint8_t translate = uint8_t(XTransform::sClass.FindField("Translate")->GetIndex());
    const uint8_t rotate = uint8_t(XTransform::sClass.FindField("Rotate")->GetIndex());
    rig.Library = ZefPtr<XAnimClipLibrary>(static_cast<XAnimClipLibrary*>(XAnimClipLibrary::CreateObject()));
    (void)rig.Library->SetEntryCount(kBones * kChannelsPerBone);
    for (int b = 0; b < kBones; ++b) {
        for (int c = 0; c < kChannelsPerBone; ++c) {
            // Entries are laid out bone by bone, six each: bone 2, channel 4 is entry 16, the
            // second rotation component. The plain loop indexes its curves with the same formula.
            XAnimMapEntry& e = rig.Library->GetEntry(uint32_t(b * kChannelsPerBone + c));
            char name[16];
            std::snprintf(name, sizeof(name), "bone%02d", b);
            e.NodePath = name;
            e.Field = c < 3 ? translate : rotate;
            e.SubEntry = uint8_t(c % 3);
            e.Flags = kAnimTargetCore | kAnimBlendNormalise;
        }
    }
    for (const char* clipName : {"run", "walk"}) {
        XAnimClipRecord* clip = nullptr;
        (void)rig.Library->AddClip(XAnimClipInfo{clipName, kClipLength}, &clip);
        // Curves depend on the seed modulo 11, and 100 leaves 1, so walk's channel i has the curve
        // of run's channel i + 1. The two clips therefore differ in every channel and the
        // cross-fade blends unequal values.
        for (size_t i = 0; i < clip->Channels.size(); ++i)
            clip->Channels[i] = MakeChannel(int(i) + (clipName[0] == 'w' ? 100 : 0));
    }
    (void)rig.Library->Finalise();
    // The order matters here: entries and curves are filled in and the library finalised before
    // the instance receives it, and the instance is attached to the root before the scheduler gets
    // it.
    rig.Instance = ZefPtr<XAnimInstance>(static_cast<XAnimInstance*>(XAnimInstance::CreateObject()));
    (void)rig.Instance->SetClipLibrary(rig.Library.Get());
    (void)rig.Instance->Attach(rig.Root.Get());
    rig.Scheduler = ZefPtr<XAnimScheduler>(static_cast<XAnimScheduler*>(XAnimScheduler::CreateObject()));
    (void)rig.Scheduler->SetInstance(rig.Instance.Get());
    return rig;
}

void BM_RigUpdate60Bones(benchmark::State& state)
{
    Rig rig = BuildRig();
    // Expects all 360 channels bound; a rig with fewer would time less work and still look like a
    // valid result.
    if (rig.Instance->GetBindingCount() != uint32_t(kBones * kChannelsPerBone)) {
        state.SkipWithError("the rig did not attach");
        return;
    }
    float now = 0.0f;
    // Starts clip 0 without a fade, because the switch inside the loop first fires when now
    // reaches two seconds.
    rig.Scheduler->Play(0, true, false, 0.0f, 1.0f, 0.0f, false);
    for (auto _ : state) {
        now += kFrame;
        // Every two seconds the other clip fades in over half a second.
        if (int(now / 2.0f) != int((now - kFrame) / 2.0f))
            rig.Scheduler->Play(uint32_t(int(now / 2.0f) % 2), true, false, 0.0f, 1.0f, 0.5f, false);
        (void)rig.Scheduler->SetTime(now);
        benchmark::DoNotOptimize(rig.Scheduler->Update(true));
    }
}
BENCHMARK(BM_RigUpdate60Bones);

// Baseline: the same schedule by hand. One clip plays; every two seconds the other one fades in
// over half a second, and during the fade both are evaluated and blended by the fade's weight;
// the values go into the same bones' transform cores.
void BM_RigUpdate60BonesPlainLoop(benchmark::State& state)
{
    Rig rig = BuildRig();
    std::vector<std::vector<PlainKey>> curves[2];
    for (uint32_t c = 0; c < 2; ++c)
        for (const XAnimChannelRecord& channel : rig.Library->GetClip(c).Channels)
            curves[c].push_back(PlainKeys(channel));
    std::vector<XTransform*> bones;
    // Borrowed pointers, valid while rig lives. The casts rely on BuildRig giving the root only
    // XGroup children, each with an XTransform core.
    for (uint32_t b = 0; b < rig.Root->GetChildCount(); ++b)
        bones.push_back(static_cast<XTransform*>(static_cast<XGroup*>(rig.Root->GetChild(b))->m_Core));
    float now = 0.0f;
    for (auto _ : state) {
        now += kFrame;
        // At now = 2.25 the cycle is 1, clip 1 is current, since is 0.25 and the weight 0.5. Cycle
        // 0 never fades, as no clip played before it.
        const int cycle = int(now / 2.0f);
        const uint32_t current = uint32_t(cycle % 2);
        const float since = now - 2.0f * float(cycle);
        const bool fading = cycle > 0 && since < 0.5f;
        const float weight = fading ? since / 0.5f : 1.0f;
        // Wraps the time because PlainEvaluate would hold the last key's value. Both clips are
        // read at this one time, so a switch does not restart a clip.
        const float t = std::fmod(now, kClipLength);
        for (size_t b = 0; b < bones.size(); ++b) {
            float v[kChannelsPerBone];
            for (int c = 0; c < kChannelsPerBone; ++c) {
                const size_t i = b * kChannelsPerBone + size_t(c);
                // The two weights add up to 1. Outside a fade the weight is 1 and the other clip
                // is not evaluated at all.
                v[c] = weight * PlainEvaluate(curves[current][i], t);
                if (fading)
                    v[c] += (1.0f - weight) * PlainEvaluate(curves[1 - current][i], t);
            }
            bones[b]->SetTranslate({v[0], v[1], v[2]});
            bones[b]->SetRotate({v[3], v[4], v[5]});
        }
        // Makes the compiler treat the written transforms as read, so the stores cannot be dropped
        // from the timed loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RigUpdate60BonesPlainLoop);

} // namespace
