#pragma once
// Small steps on a sprite set's per-sprite arrays that the bitmap and sprite-set instances share:
// the changed mark the renderer rebuilds from, the empty mark that keeps the set out of drawing,
// and arrays grown or filled to a count.
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/sprites/XSpriteSet.h"

// Internal flag of a node that keeps it out of drawing; on a sprite set, its empty mark.
constexpr uint8_t kSpriteSetEmptyMark = 0x04;

inline void ZefMarkSpritesChanged(XSpriteSet* set)
{
    set->m_Rebuild = 1;
    ZefMarkModified(set);
}

inline void ZefSetSpritesEmpty(XSpriteSet* set, bool empty)
{
    const uint8_t flags = set->GetInternalFlags();
    set->SetInternalFlags(uint8_t(empty ? (flags | kSpriteSetEmptyMark) : (flags & ~kSpriteSetEmptyMark)));
}

inline bool ZefAreSpritesEmpty(const XSpriteSet* set)
{
    return (set->GetInternalFlags() & kSpriteSetEmptyMark) != 0;
}

// The array made private at count entries, new ones set to fill; null when it cannot grow.
template <class T> T* ZefFillSprites(MFieldArray<T>& array, uint32_t count, const T& fill)
{
    const uint32_t old = array.GetCount();
    T* data = array.Edit(count);
    if (data == nullptr && count != 0)
        return nullptr;
    for (uint32_t i = old; i < count; ++i)
        data[i] = fill;
    return data;
}
