/*
 * Holds a model's clips for playback in one of two forms: built, where channel i of a clip
 * animates map entry i, and culled, where each kept channel names its entry through Binding. Read
 * picks one of two record layouts by the prefix of the name, and both start with ReadEntries,
 * since the channels are checked against the map or counted by it. A library made by hand goes
 * through SetEntryCount, AddClip and Finalise before Write accepts it. m_infos and m_clips are
 * parallel: index c in one belongs to index c in the other, so they grow, sort and clear together.
 */
#include "engine/scene/animation/XAnimClipLibrary.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {
constexpr char kCulledPrefix[] = "XCULLED";
// Must equal the length of kCulledPrefix, without its closing null.
constexpr int kCulledPrefixLength = 7;

// Reads the values of a record in order; the first failure is kept with the reason for the
// report, and every later read is skipped.
class RecordReader
{
public:
    explicit RecordReader(XObjectInputStream* stream) : m_stream(stream) {}

    bool Ok() const { return ZefSucceeded(m_result); }
    ZefResult Result() const { return m_result; }
    const char* Reason() const { return m_reason; }
    // Keeps the first reason, so a later refusal cannot hide the cause. Returns false so that a
    // caller can refuse and return in one statement.
    bool Refuse(const char* reason)
    {
        if (Ok()) {
            m_result = E_FAIL;
            m_reason = reason;
        }
        return false;
    }

    // After a failure S_OK stands in for the skipped read, and Check still returns false. Callers
    // can therefore issue a row of reads and test Ok once; a skipped read leaves the output as the
    // caller initialised it.
    bool String(XString* out, const char* name) { return Check(Ok() ? m_stream->ReadString(out, name) : S_OK); }
    bool Uint32(uint32_t* out, const char* name) { return Check(Ok() ? m_stream->ReadUint32(out, name) : S_OK); }
    bool Uint16(uint16_t* out, const char* name) { return Check(Ok() ? m_stream->ReadUint16(out, name) : S_OK); }
    bool Uint8(uint8_t* out, const char* name) { return Check(Ok() ? m_stream->ReadUint8(out, name) : S_OK); }
    bool Float32(float* out, const char* name) { return Check(Ok() ? m_stream->ReadFloat32(out, name) : S_OK); }
    bool Boolean(bool* out, const char* name) { return Check(Ok() ? m_stream->ReadBoolean(out, name) : S_OK); }

    // The four channel flags in stored order.
    bool Flags(uint8_t* flags)
    {
        // The order must match WriteChannel and differs from the bit order. Stored true, false,
        // false, true means must-contribute and weighted: 0x01 | 0x02 = 0x03.
        bool must = false, linear = false, isStatic = false, weighted = false;
        Boolean(&must, "MustContribute");
        Boolean(&linear, "IsLinear");
        Boolean(&isStatic, "IsStatic");
        Boolean(&weighted, "IsWeighted");
        *flags = uint8_t((must ? kAnimChannelMustContribute : 0) | (weighted ? kAnimChannelWeighted : 0) |
                         (isStatic ? kAnimChannelStatic : 0) | (linear ? kAnimChannelLinear : 0));
        return Ok();
    }

    // Post- and pre-infinity, each an InfinityType.
    bool Infinity(uint32_t* pre, uint32_t* post)
    {
        Uint32(post, "PostInfinity");
        Uint32(pre, "PreInfinity");
        // SetInfinity masks to three bits, so without this test 8 would turn into 0,
        // kInfinityConstant, and 6 or 7 would be kept.
        if (Ok() && (*pre >= kInfinityTypeCount || *post >= kInfinityTypeCount))
            return Refuse("an infinity value is not an InfinityType");
        return Ok();
    }

    // The key count and the keys (kept when keys is given, else read and dropped); key times
    // must not go down.
    bool Keys(std::vector<XAnimKey>* keys)
    {
        uint32_t count = 0;
        if (!Uint32(&count, "KeyCount"))
            return false;
        // The first key is not compared with this, so a curve may start at a negative time. Equal
        // times pass: 0, 1, 1 is accepted, while 0, 2, 1 is refused at the third key.
        float previous = 0.0f;
        for (uint32_t i = 0; i < count && Ok(); ++i) {
            float inTime = 0, inValue = 0, outTime = 0, outValue = 0, time = 0, value = 0;
            Float32(&inTime, "InTime");
            Float32(&inValue, "InValue");
            Float32(&outTime, "OutTime");
            Float32(&outValue, "OutValue");
            Float32(&time, "Time");
            Float32(&value, "Value");
            if (!Ok())
                break;
            // Also refuses a time that is not a number.
            if (!(time == time) || (i > 0 && !(time >= previous)))
                return Refuse("key times are not in ascending order");
            previous = time;
            if (keys != nullptr)
                keys->push_back(XAnimKey{ZefFloatToHalf(time), ZefFloatToHalf(value), ZefFloatToHalf(inTime),
                                         ZefFloatToHalf(inValue), ZefFloatToHalf(outTime), ZefFloatToHalf(outValue)});
        }
        return Ok();
    }

private:
    // Result and reason are set as a pair here and in Refuse, so the reports have a text to print
    // whenever Ok is false.
    bool Check(ZefResult r)
    {
        if (ZefFailed(r) && Ok()) {
            m_result = r;
            m_reason = "the record ends early or holds a value of the wrong type";
        }
        return Ok();
    }

    XObjectInputStream* m_stream;
    ZefResult m_result = S_OK;
    const char* m_reason = nullptr;
};

// Packs to 5 | (5 << 3) = 45. A plain XAnimChannelRecord has 0 there, which reads as
// kInfinityConstant on both sides.
XAnimChannelRecord NewChannel()
{
    XAnimChannelRecord channel;
    channel.SetInfinity(kInfinityInvalid, kInfinityInvalid);
    return channel;
}

// Applies order (new position i takes old element order[i]) to items.
template <class T> void Permute(std::vector<T>& items, const std::vector<uint32_t>& order)
{
    // The order must name each index exactly once, because elements are moved out: a repeated
    // index would give an emptied element and an omitted one would be lost. Items {A, B, C} with
    // order {2, 0, 1} become {C, A, B}.
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (uint32_t from : order)
        sorted.push_back(std::move(items[from]));
    items.swap(sorted);
}

// ReadCulled reads this sequence back through Flags, Uint16, Infinity and Keys, so both sides must
// change together. Keys are held as halves but stored as 32-bit floats.
ZefResult WriteChannel(XObjectOutputStream* s, const XAnimChannelRecord& channel)
{
    ZefResult r = S_OK;
    if (ZefFailed(r = s->WriteBoolean(channel.Has(kAnimChannelMustContribute), "MustContribute", false)) ||
        ZefFailed(r = s->WriteBoolean(channel.Has(kAnimChannelLinear), "IsLinear", false)) ||
        ZefFailed(r = s->WriteBoolean(channel.Has(kAnimChannelStatic), "IsStatic", false)) ||
        ZefFailed(r = s->WriteBoolean(channel.Has(kAnimChannelWeighted), "IsWeighted", false)) ||
        ZefFailed(r = s->WriteUint16(channel.Binding, "Binding", false)) ||
        ZefFailed(r = s->WriteUint32(channel.GetPostInfinity(), "PostInfinity", false)) ||
        ZefFailed(r = s->WriteUint32(channel.GetPreInfinity(), "PreInfinity", false)) ||
        ZefFailed(r = s->WriteUint32(uint32_t(channel.Keys.size()), "KeyCount", false)))
        return r;
    for (const XAnimKey& key : channel.Keys) {
        if (ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.InTime), "InTime", false)) ||
            ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.InValue), "InValue", false)) ||
            ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.OutTime), "OutTime", false)) ||
            ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.OutValue), "OutValue", false)) ||
            ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.Time), "Time", false)) ||
            ZefFailed(r = s->WriteFloat32(ZefHalfToFloat(key.Value), "Value", false)))
            return r;
    }
    return S_OK;
}
} // namespace

ZEF_IMPLEMENT_CLASS(XAnimClipLibrary, XContainer, .Kind = kZefKindGeneric)

ZEF_BEGIN_INTERFACE_MAP(XAnimClipLibrary)
ZEF_INTERFACE_ENTRY(XAnimClipLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XAnimClipLibrary, XAnimClipLibrary)
ZEF_INTERFACE_ENTRY(XAnimClipLibrary, XContainer)
ZEF_END_INTERFACE_MAP()

XAnimClipLibrary::~XAnimClipLibrary() = default;

// Leaves m_culled alone. Read sets it after this call, so a failed read ends as an empty, culled
// library.
void XAnimClipLibrary::Clear()
{
    m_entries.clear();
    m_infos.clear();
    m_clips.clear();
    m_name = XStringEmpty;
}

ZefResult XAnimClipLibrary::Write(XObjectOutputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    // Finalise fills in the bindings. Before that, channels made by AddClip start with Binding 0,
    // and a record of them would tie them all to entry 0.
    if (!m_culled)
        return E_NOTIMPL;
    XString name(kCulledPrefix);
    ZefResult r = name.Append(m_name);
    if (ZefFailed(r) || ZefFailed(r = stream->WriteString(&name, "Name", false)) ||
        ZefFailed(r = stream->WriteUint32(uint32_t(m_entries.size()), "EntryCount", false)))
        return r;
    for (const XAnimMapEntry& e : m_entries) {
        if (ZefFailed(r = stream->WriteUint8(e.Field, "Field", false)) ||
            ZefFailed(r = stream->WriteUint16(e.Flags, "Flags", false)) ||
            ZefFailed(r = stream->WriteUint8(e.SubEntry, "SubEntry", false)) ||
            ZefFailed(r = stream->WriteString(&e.NodePath, "NodePath", false)))
            return r;
    }
    if (ZefFailed(r = stream->WriteUint32(uint32_t(m_clips.size()), "ClipCount", false)))
        return r;
    for (size_t c = 0; c < m_clips.size(); ++c) {
        const XAnimClipRecord& clip = m_clips[c];
        if (ZefFailed(r = stream->WriteFloat32(m_infos[c].Duration, "Duration", false)) ||
            ZefFailed(r = stream->WriteString(&m_infos[c].Name, "ClipName", false)) ||
            ZefFailed(r = stream->WriteUint32(uint32_t(clip.Channels.size()), "ChannelCount", false)))
            return r;
        for (const XAnimChannelRecord& channel : clip.Channels)
            if (ZefFailed(r = WriteChannel(stream, channel)))
                return r;
    }
    return S_OK;
}

ZefResult XAnimClipLibrary::Read(XObjectInputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    // The readers append to the vectors, so old content has to go first.
    Clear();
    m_culled = true;
    XString name;
    ZefResult r = stream->ReadString(&name, "Name");
    if (ZefSucceeded(r)) {
        // With "XCULLEDwalk", 11 characters long, the rightmost 11 - 7 = 4, "walk", become the
        // name. A name without the prefix is kept whole and means the plain layout.
        if (std::strncmp(name.GetText(), kCulledPrefix, kCulledPrefixLength) == 0) {
            r = m_name.AssignRight(name, name.GetLength() - kCulledPrefixLength);
            if (ZefSucceeded(r))
                r = ReadCulled(stream);
        } else {
            m_name = name;
            r = ReadPlain(stream);
        }
    } else {
        ZefReportError("XAnimClipLibrary: refused a clip library: the record has no name\n");
    }
    // The readers store entries and clips as they go, so a failure midway leaves a partial library
    // to be removed here.
    if (ZefFailed(r))
        Clear();
    return r;
}

// Both layouts store the map alike. On success the stream stands at the clip count; m_name must be
// set before the call because the report prints it.
ZefResult XAnimClipLibrary::ReadEntries(XObjectInputStream* stream)
{
    RecordReader in(stream);
    uint32_t count = 0;
    if (in.Uint32(&count, "EntryCount") && count > kMaxCount)
        in.Refuse("the entry count is larger than 65535");
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        XAnimMapEntry e;
        in.Uint8(&e.Field, "Field");
        in.Uint16(&e.Flags, "Flags");
        in.Uint8(&e.SubEntry, "SubEntry");
        in.String(&e.NodePath, "NodePath");
        if (in.Ok() && e.SubEntry >= kAnimMaxSubEntry)
            in.Refuse("a sub-entry is not below 32");
        if (in.Ok())
            m_entries.push_back(std::move(e));
    }
    if (!in.Ok())
        ZefReportErrorF("XAnimClipLibrary: refused clip library '%s': %s\n", m_name.GetText(), in.Reason());
    return in.Result();
}

// Appends without clearing, so a caller other than Read must start with an empty library: bindings
// count from the first entry of this record.
ZefResult XAnimClipLibrary::ReadCulled(XObjectInputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    m_culled = true;
    ZefResult r = ReadEntries(stream);
    if (ZefFailed(r))
        return r;
    RecordReader in(stream);
    const uint32_t entryCount = uint32_t(m_entries.size());
    uint32_t clipCount = 0;
    if (in.Uint32(&clipCount, "ClipCount") && clipCount > kMaxCount)
        in.Refuse("the clip count is larger than 65535");
    for (uint32_t c = 0; c < clipCount && in.Ok(); ++c) {
        XAnimClipInfo info;
        uint32_t channelCount = 0;
        in.Float32(&info.Duration, "Duration");
        in.String(&info.Name, "ClipName");
        // Bounds the loop below by the map, which has at most 65535 entries. With an empty map
        // only a count of 0 passes.
        if (in.Uint32(&channelCount, "ChannelCount") && channelCount > entryCount)
            in.Refuse("a clip has more channels than the map has entries");
        XAnimClipRecord clip;
        for (uint32_t i = 0; i < channelCount && in.Ok(); ++i) {
            XAnimChannelRecord channel;
            uint32_t pre = 0, post = 0;
            in.Flags(&channel.Flags);
            in.Uint16(&channel.Binding, "Binding");
            // GetEntryAt does not test its index, so a bad binding has to be caught here. With 3
            // entries, 0 to 2 pass and 3 is refused.
            if (in.Ok() && channel.Binding >= entryCount)
                in.Refuse("a channel names a map entry that does not exist");
            in.Infinity(&pre, &post);
            channel.SetInfinity(pre, post);
            in.Keys(&channel.Keys);
            if (in.Ok())
                clip.Channels.push_back(std::move(channel));
        }
        // Both vectors grow in one step to stay parallel. A clip without channels is kept here,
        // unlike in ReadPlain.
        if (in.Ok()) {
            m_infos.push_back(std::move(info));
            m_clips.push_back(std::move(clip));
        }
    }
    if (!in.Ok())
        ZefReportErrorF("XAnimClipLibrary: refused clip library '%s': %s\n", m_name.GetText(), in.Reason());
    return in.Result();
}

// This layout stores neither channel counts nor bindings: each clip has one channel per map entry,
// in map order. Culling happens while reading, so the result needs no Finalise.
ZefResult XAnimClipLibrary::ReadPlain(XObjectInputStream* stream)
{
    ZefResult r = ReadEntries(stream);
    if (ZefFailed(r))
        return r;
    RecordReader in(stream);
    const uint32_t entryCount = uint32_t(m_entries.size());
    uint32_t clipCount = 0;
    if (in.Uint32(&clipCount, "ClipCount") && clipCount > kMaxCount)
        in.Refuse("the clip count is larger than 65535");
    for (uint32_t c = 0; c < clipCount && in.Ok(); ++c) {
        XAnimClipInfo info;
        in.Float32(&info.Duration, "Duration");
        in.String(&info.Name, "ClipName");
        // Only the channels that animate something stay; a clip left without any is dropped.
        XAnimClipRecord clip;
        for (uint32_t i = 0; i < entryCount && in.Ok(); ++i) {
            XAnimChannelRecord channel;
            uint32_t pre = 0, post = 0;
            in.Flags(&channel.Flags);
            in.Infinity(&pre, &post);
            channel.SetInfinity(pre, post);
            // The flags precede the keys, so the choice is known in time. The keys of a dropped
            // channel must still be read, or the next channel would start in the middle of them.
            const bool keep = channel.Has(kAnimChannelMustContribute);
            in.Keys(keep ? &channel.Keys : nullptr);
            if (in.Ok() && keep && !channel.Keys.empty()) {
                // Fits 16 bits, as the highest index is 65534. If only entries 0 and 2 of three
                // have contributing keys, the clip keeps two channels, bound to 0 and 2.
                channel.Binding = uint16_t(i);
                clip.Channels.push_back(std::move(channel));
            }
        }
        // Clips after a dropped one get a lower index than their place in the record.
        if (in.Ok() && !clip.Channels.empty()) {
            m_infos.push_back(std::move(info));
            m_clips.push_back(std::move(clip));
        }
    }
    if (!in.Ok())
        ZefReportErrorF("XAnimClipLibrary: refused clip library '%s': %s\n", m_name.GetText(), in.Reason());
    return in.Result();
}

XAnimClipLibraryInfo XAnimClipLibrary::GetInfo()
{
    return XAnimClipLibraryInfo{m_name, uint32_t(m_clips.size()), uint32_t(m_entries.size())};
}

const XAnimClipInfo* XAnimClipLibrary::GetClipInfo(uint32_t clip)
{
    return clip < m_infos.size() ? &m_infos[clip] : nullptr;
}

// Clips already added keep their channel count. Call this before the AddClip overload without a
// count, which takes the number of channels from the map.
ZefResult XAnimClipLibrary::SetEntryCount(uint32_t count)
{
    if (count > kMaxCount)
        return E_INVALIDARG;
    m_entries.resize(count);
    return S_OK;
}

ZefResult XAnimClipLibrary::SetName(const XString& name)
{
    m_name = name;
    return S_OK;
}

// The reference can dangle after SetEntryCount or a sort, as both may move the entries.
XAnimMapEntry& XAnimClipLibrary::GetEntry(uint32_t entry)
{
    return m_entries[entry];
}

ZefResult XAnimClipLibrary::AddClip(const XAnimClipInfo& info, uint32_t channelCount, XAnimClipRecord** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_clips.size() >= kMaxCount)
        return E_FAIL;
    m_infos.push_back(info);
    m_clips.emplace_back();
    // These channels have neither the must-contribute flag nor keys; one that is not given both
    // through out is removed by Finalise.
    m_clips.back().Channels.assign(channelCount, NewChannel());
    if (out != nullptr)
        *out = &m_clips.back();
    return S_OK;
}

ZefResult XAnimClipLibrary::AddClip(const XAnimClipInfo& info, XAnimClipRecord** out)
{
    return AddClip(info, uint32_t(m_entries.size()), out);
}

ZefResult XAnimClipLibrary::SortEntries()
{
    // A culled clip no longer has one channel per entry: nothing to move with the map.
    if (m_culled)
        return S_OK;
    // Indices are sorted instead of entries, so that one permutation serves the map and every
    // clip. order[i] is the old index of the entry that ends up at i.
    std::vector<uint32_t> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const XAnimMapEntry& x = m_entries[a];
        const XAnimMapEntry& y = m_entries[b];
        const int byPath = std::strcmp(x.NodePath.GetText(), y.NodePath.GetText());
        if (byPath != 0)
            return byPath < 0;
        if (x.Field != y.Field)
            return x.Field < y.Field;
        return x.SubEntry < y.SubEntry;
    });
    Permute(m_entries, order);
    // A clip's channel i animates entry i. A clip made with fewer channels gets default ones up
    // to the entry count, so that every channel moves with its entry; channels past the map's end
    // animate nothing and keep their places after it.
    for (XAnimClipRecord& clip : m_clips) {
        if (clip.Channels.size() < order.size())
            clip.Channels.resize(order.size(), NewChannel());
        std::vector<XAnimChannelRecord> beyond(std::make_move_iterator(clip.Channels.begin() + order.size()),
                                               std::make_move_iterator(clip.Channels.end()));
        // With 3 entries and 5 channels, channels 3 and 4 have been moved to beyond; this cuts off
        // their emptied places, so that Permute sees as many items as order has indices.
        clip.Channels.resize(order.size());
        Permute(clip.Channels, order);
        for (XAnimChannelRecord& channel : beyond)
            clip.Channels.push_back(std::move(channel));
    }
    return S_OK;
}

// Also valid for a culled library, since bindings refer to the map and not to clip positions. Clip
// indices taken before the call may name other clips afterwards.
ZefResult XAnimClipLibrary::SortClips()
{
    std::vector<uint32_t> order(m_clips.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return std::strcmp(m_infos[a].Name.GetText(), m_infos[b].Name.GetText()) < 0;
    });
    // Permuted only after the sort, because the comparison reads m_infos, and with the same order
    // for both, so that each info stays with its clip.
    Permute(m_infos, order);
    Permute(m_clips, order);
    return S_OK;
}

ZefResult XAnimClipLibrary::Finalise()
{
    // Sorting what the library holds cannot fail.
    (void)SortEntries();
    (void)SortClips();
    // Comparing neighbours finds whole runs because SortEntries puts equal paths side by side, and
    // the first string of a run is passed along it. An already culled library is not sorted, so
    // there only paths that happen to be adjacent match.
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].NodePath == m_entries[i - 1].NodePath)
            m_entries[i].NodePath = m_entries[i - 1].NodePath;
    // A second call must not number the channels again: after culling, channel 0 may animate entry
    // 1.
    if (!m_culled) {
        const size_t entryCount = m_entries.size();
        for (XAnimClipRecord& clip : m_clips) {
            // Must run after the sort and before the erase, while position and entry still agree.
            // If only channels 1 and 3 of four contribute and have keys, two channels remain,
            // bound to 1 and 3.
            for (size_t i = 0; i < clip.Channels.size(); ++i)
                clip.Channels[i].Binding = uint16_t(i);
            // A channel past the map's end (a clip added with more channels) has no field to animate.
            std::erase_if(clip.Channels, [entryCount](const XAnimChannelRecord& channel) {
                return !channel.Has(kAnimChannelMustContribute) || channel.Keys.empty() ||
                       channel.Binding >= entryCount;
            });
        }
        // From here on Write accepts the library and SortEntries leaves the map alone. Clips that
        // lost all their channels stay.
        m_culled = true;
    }
    return S_OK;
}
