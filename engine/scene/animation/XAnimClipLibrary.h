#pragma once
// XAnimClipLibrary: the run-time form of a model's clips, which animation instances play. It
// holds the attribute map, one info {name, duration} per clip and per clip its channels, each
// with its keys in half precision (ZefHalfFloat.h).
//
// A library is either built (SetEntryCount, AddClip: every clip has one channel per map entry)
// or culled (only the channels that animate something, each naming its map entry). Read always
// yields a culled library, Finalise turns a built one into a culled one, and only a culled
// library is written.
//
// A plain class with no described fields, stored like a container: it answers the container
// interface and writes and reads a record of its own (see Write and Read).
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>
#include <vector>

class XObjectInputStream;
class XObjectOutputStream;

// One animated field: the node's path of names, the field index in the target's class, the
// component of a compound field and the map-entry flags (XAttributeMap.h).
struct XAnimMapEntry
{
    XString NodePath;
    uint8_t Field = 0;
    uint8_t SubEntry = 0;
    uint16_t Flags = 0;
};

struct XAnimClipInfo
{
    XString Name;
    float Duration = 0.0f;
};

// Channel flags.
enum XAnimChannelFlags : uint8_t
{
    kAnimChannelMustContribute = 0x01,
    kAnimChannelWeighted = 0x02,
    kAnimChannelStatic = 0x04,
    kAnimChannelLinear = 0x08,
};

// A key: six half-precision values.
struct XAnimKey
{
    uint16_t Time = 0;
    uint16_t Value = 0;
    uint16_t InTime = 0; // in-tangent time and value deltas
    uint16_t InValue = 0;
    uint16_t OutTime = 0; // out-tangent time and value deltas
    uint16_t OutValue = 0;
};
static_assert(sizeof(XAnimKey) == 12);

struct XAnimChannelRecord
{
    uint8_t Flags = 0;
    uint32_t Infinity = 0;      // bits 0-2 pre-infinity, bits 3-5 post-infinity (InfinityType)
    uint16_t Binding = 0;       // the map entry the channel animates
    std::vector<XAnimKey> Keys; // ascending time

    bool Has(uint8_t flag) const { return (Flags & flag) != 0; }
    uint32_t GetPreInfinity() const { return Infinity & 7; }
    uint32_t GetPostInfinity() const { return (Infinity >> 3) & 7; }
    void SetInfinity(uint32_t pre, uint32_t post) { Infinity = (pre & 7) | ((post & 7) << 3); }
};

struct XAnimClipRecord
{
    std::vector<XAnimChannelRecord> Channels;
};

// What GetInfo answers.
struct XAnimClipLibraryInfo
{
    XString Name;
    uint32_t ClipCount = 0;
    uint32_t EntryCount = 0;
};

class XAnimClipLibrary : public XContainer
{
    ZEF_DECLARE_CLASS(XAnimClipLibrary, XContainer, "{ffc0e26a-719a-4819-9779-47ccf9bef3b2}")
    ZEF_DECLARE_INTERFACES()
public:
    // The clip-library interface: the object itself.
    static constexpr ZefGuid kIid = ZefMakeGuid("{1F9DAEF1-54B4-4B89-9C32-3201689FC0C9}");
    // Clip and entry counts are 16 bits.
    static constexpr uint32_t kMaxCount = 0xFFFF;

    XAnimClipLibrary() = default;
    ~XAnimClipLibrary() override;

    // The culled record: the name as "XCULLED" followed by the library's name, the map, then
    // per clip its info and its channels with their binding indices. E_NOTIMPL while the
    // library is not culled.
    ZefResult Write(XObjectOutputStream* stream) override;
    // Either record; the library is culled afterwards. A record that breaks its own rules
    // (counts, binding indices, sub-entries, infinity values, keys out of time order) is
    // refused with one error report and leaves an empty library.
    ZefResult Read(XObjectInputStream* stream) override;
    virtual XAnimClipLibraryInfo GetInfo();
    // Null when the index is not below the clip count.
    virtual const XAnimClipInfo* GetClipInfo(uint32_t clip);
    // The culled record after its name.
    virtual ZefResult ReadCulled(XObjectInputStream* stream);
    // Resizes the map; clips added later get that many channels.
    virtual ZefResult SetEntryCount(uint32_t count);
    virtual ZefResult SetName(const XString& name);
    // The index is not range-tested.
    virtual XAnimMapEntry& GetEntry(uint32_t entry);
    // Appends a clip info and a clip with that many default channels; out (when given) receives
    // the clip, valid until the next clip is added. E_FAIL once the clip count is at its limit.
    virtual ZefResult AddClip(const XAnimClipInfo& info, uint32_t channelCount, XAnimClipRecord** out);
    virtual ZefResult AddClip(const XAnimClipInfo& info, XAnimClipRecord** out);
    // Orders the map by path, field and sub-entry, and every clip's channels with it (a built
    // library only; a culled one is left as it stands).
    virtual ZefResult SortEntries();
    // Orders the clips by name, equal names keeping their order.
    virtual ZefResult SortClips();
    // Sorts, shares one path string per run of equal paths and culls.
    virtual ZefResult Finalise();

    // Direct access for the animation instance.
    uint32_t GetClipCount() const { return uint32_t(m_clips.size()); }
    uint32_t GetEntryCount() const { return uint32_t(m_entries.size()); }
    const XAnimMapEntry& GetEntryAt(uint32_t entry) const { return m_entries[entry]; }
    XAnimClipRecord& GetClip(uint32_t clip) { return m_clips[clip]; }
    const XAnimClipRecord& GetClip(uint32_t clip) const { return m_clips[clip]; }
    const XString& GetName() const { return m_name; }
    bool IsCulled() const { return m_culled; }

private:
    ZefResult ReadPlain(XObjectInputStream* stream);
    ZefResult ReadEntries(XObjectInputStream* stream);
    void Clear();

    std::vector<XAnimMapEntry> m_entries;
    std::vector<XAnimClipInfo> m_infos;
    std::vector<XAnimClipRecord> m_clips;
    XString m_name;
    bool m_culled = false;
};
