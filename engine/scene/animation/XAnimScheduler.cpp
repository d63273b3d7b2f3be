/*
 * Keeps timed entries in a playing and a queued list and converts them into clip weights and time
 * mappings on one XAnimInstance. Callers set the time and then call Update, which retires finished
 * entries, starts queued ones that are due, settles conflicts, writes planned weights and scales
 * the clips that overlap a fade-in. Overlap is answered from bit masks built in SetInstance, so
 * that call has to come before Play. The weights live in the instance and not in the entries,
 * which is why dropping a playing entry also sets its clip's weight to 0.
 */
#include "engine/scene/animation/XAnimScheduler.h"

#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kHandleMask = 0xFFFF;
// Periods a looping clip may skip one at a time before the rest is skipped in one step.
constexpr int kLoopSteps = 1024;

// Handle 65541 is compared as 5. The sign is tested first because masking would turn -1 into
// 65535, which a live entry may hold.
bool Matches(const XAnimScheduleEntry& entry, int32_t handle)
{
    return handle >= 0 && entry.Handle == (uint32_t(handle) & kHandleMask);
}
} // namespace

ZEF_IMPLEMENT_CLASS(XAnimScheduler, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XAnimScheduler)
ZEF_INTERFACE_ENTRY(XAnimScheduler, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XAnimScheduler, XAnimScheduler)
ZEF_END_INTERFACE_MAP()

XAnimScheduler::~XAnimScheduler()
{
    // Stop needs the instance to zero its clip weights, so it runs before the reference is given
    // up.
    Stop(kStopAll);
    ZefReplaceRef(m_instance, nullptr);
}

// The 0 returned without an instance or library makes Play refuse every index and keeps the
// kStopAll loop in Stop from using a null instance.
uint32_t XAnimScheduler::ClipCount()
{
    XAnimClipLibrary* library = m_instance != nullptr ? m_instance->GetClipLibrary() : nullptr;
    return library != nullptr ? library->GetInfo().ClipCount : 0;
}

float XAnimScheduler::Duration(uint32_t clip)
{
    XAnimClipLibrary* library = m_instance != nullptr ? m_instance->GetClipLibrary() : nullptr;
    const XAnimClipInfo* info = library != nullptr ? library->GetClipInfo(clip) : nullptr;
    return info != nullptr ? info->Duration : 0.0f;
}

// Each clip owns m_maskWords consecutive words, so with 2 words per clip the mask of clip 3 starts
// at word 6. One shared bit is enough. An index past the masks, or no masks at all, means no
// overlap.
bool XAnimScheduler::Overlap(uint32_t a, uint32_t b) const
{
    const size_t clips = m_maskWords != 0 ? m_masks.size() / m_maskWords : 0;
    if (a >= clips || b >= clips)
        return false;
    for (uint32_t w = 0; w < m_maskWords; ++w)
        if (m_masks[a * m_maskWords + w] & m_masks[b * m_maskWords + w])
            return true;
    return false;
}

void XAnimScheduler::SetWeight(const XAnimScheduleEntry& entry, float weight)
{
    // The clip index is one of the instance's own.
    if (m_instance != nullptr)
        (void)m_instance->SetClipWeight(entry.Clip, weight);
}

float XAnimScheduler::CurrentWeight(const XAnimScheduleEntry& entry)
{
    const XAnimClipState* state = m_instance != nullptr ? m_instance->GetClipState(entry.Clip) : nullptr;
    return state != nullptr ? state->Weight : 0.0f;
}

// Reads the weight off a straight ramp at m_time: for a fade from 2 to 4, time 3 gives 0.5 in
// either direction. Update calls it after AdvancePlaying, which has by then turned finished
// fade-ins to full weight and removed finished fade-outs.
float XAnimScheduler::PlannedWeight(const XAnimScheduleEntry& entry) const
{
    const float fade = entry.FadeEnd - entry.FadeStart;
    switch (entry.State) {
    case kScheduleFadingIn:
        // A fade of no length counts as complete, which avoids a division by zero.
        return fade == 0.0f ? 1.0f : (m_time - entry.FadeStart) / fade;
    case kScheduleFadingOut:
        return (entry.FadeEnd - m_time) / fade;
    case kScheduleFullWeight:
    case 4:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// Maps Start to clip time 0 and End to the clip's duration. A clip of duration 2 that runs from 3
// to 4 gets rate 2 and offset -6, so at scheduler time 3.5 it stands at 1. An empty span takes
// rate 1, since it cannot be divided by.
void XAnimScheduler::SetClipTime(const XAnimScheduleEntry& entry)
{
    const float span = entry.End - entry.Start;
    const float rate = span == 0.0f ? 1.0f : Duration(entry.Clip) / span;
    if (m_instance != nullptr)
        (void)m_instance->SetClipTime(entry.Clip, -(rate * entry.Start), rate);
}

ZefResult XAnimScheduler::SetInstance(XAnimInstance* instance)
{
    ZefReplaceRef(m_instance, instance);
    // Runs after the swap, so the weights it zeroes are those of the new instance.
    Stop(kStopAll);
    m_masks.clear();
    m_maskWords = 0;
    XAnimClipLibrary* library = m_instance != nullptr ? m_instance->GetClipLibrary() : nullptr;
    if (library == nullptr)
        return S_OK;
    const XAnimClipLibraryInfo info = library->GetInfo();
    // Rounds up to whole words: 32 bindings need 1 and 33 need 2. An empty map is handled apart
    // because 0 - 1 would wrap around.
    m_maskWords = info.EntryCount == 0 ? 1 : (info.EntryCount - 1) / 32 + 1;
    m_masks.assign(size_t(info.ClipCount) * m_maskWords, 0);
    // Binding 37 sets bit 5 of its clip's second word. A channel without keys sets no bit, so it
    // cannot cause an overlap.
    for (uint32_t c = 0; c < info.ClipCount; ++c)
        for (const XAnimChannelRecord& channel : library->GetClip(c).Channels)
            if (!channel.Keys.empty() && channel.Binding < info.EntryCount)
                m_masks[c * m_maskWords + channel.Binding / 32] |= 1u << (channel.Binding % 32);
    return S_OK;
}

// Turns delay, speed and fade into absolute scheduler times, so a queued entry needs no more work
// until it is due. Writing the speed test as a negation refuses NaN too.
int32_t XAnimScheduler::Play(uint32_t clip, bool loop, bool spare, float delay, float speed, float fade,
                             bool manualWeight)
{
    // A speed of 0 or less would put the clip's end at or before its start for ever.
    if (clip >= ClipCount() || !(speed > 0.0f))
        return -1;
    // Dropping the top bit keeps handles non-negative, apart from the failure and stop codes. The
    // counter moves on before the delay is worked out, so a refusal there uses up a number.
    const int32_t handle = int32_t(m_nextHandle & 0x7FFFFFFF);
    ++m_nextHandle;
    if (delay < 0.0f) {
        float toEnd = 0.0f;
        if (!TimeToEnd(&toEnd))
            return -1;
        // With nothing scheduled this is 0, and the clip starts at once.
        delay = toEnd;
    }
    if (fade < 0.0f) {
        float toEnd = 0.0f;
        // A looping clip is no reason to refuse here, so the result is ignored and the time is
        // used as it comes. If the last end is 4 away and the delay is 1, the fade is 3. After a
        // negative delay it is 0, as both are measured to the same end.
        TimeToEnd(&toEnd);
        fade = std::max(toEnd - delay, 0.0f);
    }
    XAnimScheduleEntry e;
    e.Clip = uint16_t(clip);
    e.Loop = loop;
    e.Spare = spare;
    e.ManualWeight = manualWeight;
    e.Handle = uint16_t(uint32_t(handle) & kHandleMask);
    e.Start = m_time + delay;
    e.End = e.Start + Duration(clip) / speed;
    e.FadeStart = e.Start;
    // The fade cannot outlast the clip: one that runs for 2 with a fade of 3 fades over 2.
    e.FadeEnd = std::min(e.End, e.Start + fade);
    e.State = e.FadeEnd == e.Start ? kScheduleFullWeight : kScheduleFadingIn;
    // An immediate clip joins the playing list now but gets its weight at the next Update; a
    // delayed one waits until Update finds its Start reached.
    if (delay == 0.0f)
        StartEntry(e);
    else
        m_queued.push_back(e);
    return handle;
}

// Moves an entry into m_playing and re-times the overlapping clips so that they are gone when it
// is fully in. The end of the last such fade is gathered in latest and becomes the new FadeEnd.
// Entries with manual weight neither cause nor undergo this. The entry is passed by value because
// its fade and state are rewritten here.
void XAnimScheduler::StartEntry(XAnimScheduleEntry e)
{
    bool overlapped = false;
    float latest = m_time;
    if (!e.ManualWeight && !m_playing.empty()) {
        const float fadeTime = e.FadeEnd - e.FadeStart;
        for (size_t i = 0; i < m_playing.size();) {
            XAnimScheduleEntry& p = m_playing[i];
            if (p.ManualWeight || !Overlap(p.Clip, e.Clip)) {
                ++i;
                continue;
            }
            overlapped = true;
            // Without a fade time the overlapped clips are cut at once.
            bool remove = fadeTime == 0.0f;
            if (!remove && (p.State == kScheduleFadingIn || p.State == kScheduleFadingOut)) {
                float w = 0.0f;
                bool retime = true;
                if (p.State == kScheduleFadingIn) {
                    const float span = p.FadeEnd - p.FadeStart;
                    // The weight reached on the ramp by now. Time may already be past the ramp's
                    // end, hence the clamp to 1 further down.
                    w = span == 0.0f ? 1.0f : (m_time - p.FadeStart) / span;
                } else if (p.FadeEnd <= e.FadeEnd) {
                    latest = std::max(latest, p.FadeEnd); // already gone by the time e is in
                    retime = false;
                } else {
                    w = (p.FadeEnd - m_time) / (p.FadeEnd - p.FadeStart);
                }
                if (retime) {
                    p.State = kScheduleFadingOut;
                    if (w == 0.0f) {
                        remove = true;
                    } else {
                        // Falls from its weight now to 0 when e is fully in.
                        w = std::min(w, 1.0f);
                        // Solves for the ramp start that passes through the present weight, so
                        // nothing jumps. With FadeEnd 10, time 8 and weight 0.5 the start becomes
                        // 10 - 2 / 0.5 = 6, and (10 - 8) / (10 - 6) is 0.5 again.
                        p.FadeStart = e.FadeEnd - (e.FadeEnd - m_time) / w;
                        p.FadeEnd = e.FadeEnd;
                        latest = std::max(latest, e.FadeEnd);
                        remove = p.FadeStart == p.FadeEnd;
                    }
                }
            } else if (!remove && p.State == kScheduleFullWeight) {
                p.State = kScheduleFadingOut;
                p.FadeStart = e.FadeStart;
                // A clip that ends sooner fades out by its own end. If it ends at 5 and the new
                // fade was to end at 6, the new clip is fully in at 5 when no other overlapping
                // clip lasts longer.
                if (p.Loop || p.End > e.FadeEnd) {
                    p.FadeEnd = e.FadeEnd;
                    latest = std::max(latest, e.FadeEnd);
                } else {
                    p.FadeEnd = p.End;
                    latest = std::max(latest, p.End);
                }
            }
            if (remove) {
                // The reference points into the vector, so the weight is cleared before the erase.
                // The index stays, because the next entry moves into this place.
                SetWeight(p, 0.0f);
                m_playing.erase(m_playing.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }
    if (overlapped) {
        e.State = kScheduleFadingIn;
        e.FadeEnd = latest;
    } else {
        // There is nothing to fade against, so a requested fade is dropped and the clip has full
        // weight from its start.
        e.FadeStart = e.FadeEnd = e.Start;
        e.State = kScheduleFullWeight;
    }
    m_playing.push_back(e);
    SetClipTime(e);
}

XAnimInstance* XAnimScheduler::GetInstance()
{
    return m_instance;
}

void XAnimScheduler::AdvancePlaying()
{
    for (size_t i = 0; i < m_playing.size();) {
        XAnimScheduleEntry& p = m_playing[i];
        if (p.State == kScheduleFadingOut && p.FadeEnd <= m_time) {
            SetWeight(p, 0.0f);
            m_playing.erase(m_playing.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (!p.ManualWeight && p.State == kScheduleFadingIn && p.FadeEnd <= m_time) {
            SetWeight(p, 1.0f);
            p.State = kScheduleFullWeight;
        }
        if (p.Loop) {
            const float period = p.End - p.Start;
            if (period > 0.0f && m_time >= p.End) {
                int steps = 0;
                // With a period of 2, an entry from 0 to 2 moves to 4 to 6 at time 5. The step
                // limit bounds the loop after a large jump in time, or when the period is too
                // small to change a large float End.
                while (m_time >= p.End && steps++ < kLoopSteps) {
                    p.Start += period;
                    p.End += period;
                }
                if (m_time >= p.End) {
                    // Far behind: skip the remaining whole periods at once.
                    p.Start += std::floor((m_time - p.Start) / period) * period;
                    p.End = p.Start + period;
                }
            }
            // A wrap has moved Start, and the instance would otherwise go on with the offset of an
            // earlier period.
            SetClipTime(p);
            ++i;
            continue;
        }
        // A clip that is fading out writes no end pose, since another is taking over its fields.
        // Zeroing the weight afterwards ends its contribution, so later instance updates leave the
        // pose alone unless another clip animates those fields.
        if (m_time >= p.End) {
            // The pose stays at the clip's last frame.
            if ((p.State == kScheduleFadingIn || p.State == kScheduleFullWeight) && m_instance != nullptr)
                (void)m_instance->ApplyClip(p.Clip);
            SetWeight(p, 0.0f);
            m_playing.erase(m_playing.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// Settles fade-ins that cannot be cross-faded evenly. If the new clip animates bindings 1 and 2
// while one old clip animates just 1 and another just 2, both old ones are stopped at once.
void XAnimScheduler::ResolveConflicts()
{
    // Entries are marked here and removed after the loop, so the collected indices stay valid.
    std::vector<uint8_t> stopped(m_playing.size(), 0);
    std::vector<size_t> collected;
    for (size_t f = 0; f < m_playing.size(); ++f) {
        if (stopped[f] || m_playing[f].State != kScheduleFadingIn)
            continue;
        collected.clear();
        for (size_t i = 0; i < m_playing.size(); ++i)
            if (i != f && !stopped[i] && Overlap(m_playing[i].Clip, m_playing[f].Clip))
                collected.push_back(i);
        if (collected.empty()) {
            // No overlapping clip is left, so there is no reason to wait for FadeEnd.
            m_playing[f].State = kScheduleFullWeight;
            continue;
        }
        // Clips that animate different fields cannot be cross-faded against one new clip.
        bool disjoint = false;
        for (size_t a = 0; a < collected.size() && !disjoint; ++a)
            for (size_t b = a + 1; b < collected.size() && !disjoint; ++b)
                disjoint = !Overlap(m_playing[collected[a]].Clip, m_playing[collected[b]].Clip);
        if (disjoint)
            for (size_t i : collected) {
                stopped[i] = 1;
                SetWeight(m_playing[i], 0.0f);
            }
    }
    size_t kept = 0;
    for (size_t i = 0; i < m_playing.size(); ++i)
        if (!stopped[i])
            m_playing[kept++] = m_playing[i];
    m_playing.resize(kept);
}

void XAnimScheduler::Normalise()
{
    for (const XAnimScheduleEntry& f : m_playing) {
        if (f.State != kScheduleFadingIn)
            continue;
        float sum = 0.0f;
        for (XAnimScheduleEntry& p : m_playing) {
            if (&p == &f || p.ManualWeight || !Overlap(p.Clip, f.Clip))
                continue;
            // This also affects entries the outer loop has yet to reach: of two overlapping
            // fade-ins, the one earlier in the list goes on fading in and the other turns into a
            // fade-out.
            p.State = kScheduleFadingOut;
            sum += CurrentWeight(p);
        }
        // With no weight to share out, the division below would be by zero.
        if (sum == 0.0f)
            continue;
        const float share = (1.0f - CurrentWeight(f)) / sum;
        for (XAnimScheduleEntry& p : m_playing)
            if (&p != &f && !p.ManualWeight && Overlap(p.Clip, f.Clip))
                SetWeight(p, CurrentWeight(p) * share);
    }
}

ZefResult XAnimScheduler::Update(bool evaluate)
{
    if (m_instance == nullptr)
        return E_FAIL;
    // Finished clips go before queued ones start, so a clip queued for the moment they end finds
    // no overlap with them and begins at full weight.
    AdvancePlaying();
    for (size_t i = 0; i < m_queued.size();) {
        if (m_queued[i].Start <= m_time) {
            const XAnimScheduleEntry e = m_queued[i];
            m_queued.erase(m_queued.begin() + std::ptrdiff_t(i));
            // The entry keeps its planned Start when Update comes late: a clip due at 3 and
            // started at 3.1 is already 0.1 of scheduler time in.
            StartEntry(e);
        } else {
            ++i;
        }
    }
    ResolveConflicts();
    for (const XAnimScheduleEntry& p : m_playing)
        if (!p.ManualWeight)
            SetWeight(p, PlannedWeight(p));
    Normalise();
    const ZefResult r = m_instance->SetTime(m_time);
    // Without evaluate the instance has its weights and time but does not blend; end poses applied
    // by AdvancePlaying have been written all the same.
    return evaluate ? m_instance->Update() : r;
}

ZefResult XAnimScheduler::SetTime(float time)
{
    // Play and TimeToEnd use the new time at once, while the entries move only at the next Update.
    m_time = time;
    return S_OK;
}

bool XAnimScheduler::TimeToEnd(float* time)
{
    // Starting from the current time keeps the result at 0 when nothing is scheduled or the ends
    // have passed.
    float last = m_time;
    for (const std::vector<XAnimScheduleEntry>* list : {&m_playing, &m_queued}) {
        for (const XAnimScheduleEntry& e : *list) {
            last = std::max(last, e.End);
            if (e.Loop) {
                if (time != nullptr)
                    *time = last - m_time;
                return false;
            }
        }
    }
    if (time != nullptr)
        *time = last - m_time;
    return true;
}

// The pointer leads into one of the vectors and holds only until entries are added or removed.
// Playing entries are searched first, so they win if a queued one has the same low handle bits.
XAnimScheduleEntry* XAnimScheduler::FindEntry(int32_t handle, bool queuedToo)
{
    for (XAnimScheduleEntry& e : m_playing)
        if (Matches(e, handle))
            return &e;
    if (queuedToo)
        for (XAnimScheduleEntry& e : m_queued)
            if (Matches(e, handle))
                return &e;
    return nullptr;
}

bool XAnimScheduler::IsActive(int32_t handle)
{
    return FindEntry(handle, true) != nullptr;
}

bool XAnimScheduler::IsPlaying(int32_t handle)
{
    return FindEntry(handle, false) != nullptr;
}

bool XAnimScheduler::SetLoop(int32_t handle, bool loop)
{
    XAnimScheduleEntry* e = FindEntry(handle, true);
    if (e == nullptr)
        return false;
    // Switching looping off lets the clip finish its current period, because AdvancePlaying has
    // moved End along with each wrap.
    e->Loop = loop;
    return true;
}

bool XAnimScheduler::Stop(int32_t handle)
{
    if (handle == kStopAll) {
        m_playing.clear();
        m_queued.clear();
        // Covers the whole library and not just scheduled clips, so weights that callers set on
        // the instance directly are cleared too.
        const uint32_t clips = ClipCount();
        for (uint32_t c = 0; c < clips; ++c)
            (void)m_instance->SetClipWeight(c, 0.0f);
        return false;
    }
    if (handle == kStopQueued) {
        m_queued.clear();
        return false;
    }
    for (std::vector<XAnimScheduleEntry>* list : {&m_playing, &m_queued}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if (Matches((*list)[i], handle)) {
                // No end pose is applied here, so the fields keep what was last written to them
                // until another clip animates them.
                SetWeight((*list)[i], 0.0f);
                list->erase(list->begin() + std::ptrdiff_t(i));
                return true;
            }
        }
    }
    return false;
}

const XAnimScheduleEntry* XAnimScheduler::Find(int32_t handle)
{
    return FindEntry(handle, true);
}
