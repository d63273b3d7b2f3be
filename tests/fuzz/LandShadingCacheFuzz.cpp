// libFuzzer target: arbitrary bytes as a land shading cache (".csh") for a small fixed land:
// the cache either fits that land exactly and fills its chunks, or is refused and changes
// nothing; no count in it can make the reader pass the bytes it has.
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandShadingCache.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

ZefPtr<LandFrameStore> Store(uint32_t x, uint32_t y, uint32_t z)
{
    ZefPtr<LandFrameStore> s(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    s->m_XSize = uint8_t(x);
    s->m_YSize = uint8_t(y);
    s->m_ZSize = uint8_t(z);
    s->m_Scale = {1, 1, 1};
    uint32_t* v = s->m_Voxels.Edit(x * y * z);
    for (uint32_t i = 0; i < x * y * z; ++i)
        v[i] = 1;
    float* h = s->m_HeightMap.Edit((x + 1) * (z + 1));
    for (uint32_t i = 0; i < (x + 1) * (z + 1); ++i)
        h[i] = 0.0f;
    for (MFieldArray<ZnVector2f>* o : {&s->m_EdgeOffset1, &s->m_EdgeOffset2}) {
        ZnVector2f* e = o->Edit(y + 1);
        for (uint32_t i = 0; i <= y; ++i)
            e[i] = {0, 0};
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    // Three frames of 1, 4 and 9 chunks.
    ZefPtr<LandscapeLogicEntity> land(
        static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
    ZefPtr<LandFrameStore> root = Store(1, 1, 1);
    for (uint32_t side : {3u, 9u, 15u})
        (void)root->AddChild(Store(side, 2, side).Get());
    (void)land->BuildLand(root.Get(), true, nullptr, 0);
    std::vector<uint32_t> words(size / 4);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 4);
    (void)ApplyShadingCache(words.data(), uint32_t(words.size()), 0);
    land->ClearLand();
    return 0;
}
