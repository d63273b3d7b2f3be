#pragma once
// Builders shared by the animation tests: keys and channels from plain numbers, libraries built
// in memory the way a converter builds them, and a small model graph to animate.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XNode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

inline XAnimKey Key(float time, float value, float inTime = 0.0f, float inValue = 0.0f, float outTime = 0.0f,
                    float outValue = 0.0f)
{
    return XAnimKey{ZefFloatToHalf(time),    ZefFloatToHalf(value),   ZefFloatToHalf(inTime),
                    ZefFloatToHalf(inValue), ZefFloatToHalf(outTime), ZefFloatToHalf(outValue)};
}

// A contributing channel (plus extra flags) with constant infinities unless given.
inline XAnimChannelRecord Channel(std::initializer_list<XAnimKey> keys, uint8_t flags = 0,
                                  uint32_t pre = kInfinityConstant, uint32_t post = kInfinityConstant)
{
    XAnimChannelRecord channel;
    channel.Flags = uint8_t(kAnimChannelMustContribute | flags);
    channel.SetInfinity(pre, post);
    channel.Keys = keys;
    return channel;
}

// A channel that holds one value.
inline XAnimChannelRecord Constant(float value)
{
    return Channel({Key(0.0f, value)}, kAnimChannelStatic);
}

struct EntrySpec
{
    const char* Path;
    uint8_t Field;
    uint8_t SubEntry;
    uint16_t Flags;
};

struct ClipSpec
{
    const char* Name;
    float Duration;
    // One per entry; a channel without the contribute flag (or keys) is culled by Finalise.
    std::vector<XAnimChannelRecord> Channels;
};

// A library built with SetEntryCount and AddClip, then finalised (sorted and culled).
inline ZefPtr<XAnimClipLibrary> BuildLibrary(const std::vector<EntrySpec>& entries, const std::vector<ClipSpec>& clips,
                                             const char* name = "model")
{
    ZefPtr<XAnimClipLibrary> library(static_cast<XAnimClipLibrary*>(XAnimClipLibrary::CreateObject()));
    EXPECT_EQ(library->SetName(name), S_OK);
    EXPECT_EQ(library->SetEntryCount(uint32_t(entries.size())), S_OK);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        XAnimMapEntry& e = library->GetEntry(i);
        e.NodePath = entries[i].Path;
        e.Field = entries[i].Field;
        e.SubEntry = entries[i].SubEntry;
        e.Flags = entries[i].Flags;
    }
    for (const ClipSpec& spec : clips) {
        XAnimClipRecord* clip = nullptr;
        EXPECT_EQ(library->AddClip(XAnimClipInfo{spec.Name, spec.Duration}, &clip), S_OK);
        for (size_t i = 0; i < spec.Channels.size() && i < clip->Channels.size(); ++i)
            clip->Channels[i] = spec.Channels[i];
    }
    EXPECT_EQ(library->Finalise(), S_OK);
    return library;
}

// The index of a field of a class, by name.
template <class T> uint8_t FieldIndex(const char* name)
{
    EXPECT_EQ(T::sClass.Initialise(), S_OK);
    XField* field = T::sClass.FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return field != nullptr ? uint8_t(field->GetIndex()) : 0;
}

// A new scene object, held.
template <class T> ZefPtr<T> NewScene()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

template <class T> ZefPtr<T> AddNode(XInteriorNode* parent, const char* name)
{
    ZefPtr<T> node = NewScene<T>();
    node->m_Name = name;
    EXPECT_EQ(parent->AddChild(node.Get()), S_OK);
    return node;
}
