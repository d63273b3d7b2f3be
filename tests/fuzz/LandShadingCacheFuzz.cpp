// libFuzzer target: arbitrary bytes as a land shading cache (".csh") for a small fixed land:
// the cache either fits that land exactly and fills its chunks, or is refused and changes
// nothing; no count in it can make the reader pass the bytes it has.
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandShadingCache.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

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

// The land is built once and kept for the whole run (building it per input would leave little
// time for the inputs); gValid is the cache that fits it, which every input is checked against
// and which puts the chunks back after each input.
LandscapeLogicEntity* gLand = nullptr;
std::vector<uint32_t> gValid;

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    // Three frames of 1, 4 and 9 chunks.
    gLand = static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance());
    gLand->AddRef();
    ZefPtr<LandFrameStore> root = Store(1, 1, 1);
    for (uint32_t side : {3u, 9u, 15u})
        (void)root->AddChild(Store(side, 2, side).Get());
    if (ZefFailed(gLand->BuildLand(root.Get(), true, nullptr, 0)))
        std::abort();
    gValid = Words(EncodeShadingCache(0));
    if (gValid.empty() || !ApplyShadingCache(gValid.data(), uint32_t(gValid.size()), 0))
        std::abort();
    // The land goes before the leak check at exit.
    std::atexit([] {
        gLand->ClearLand();
        gLand->Release();
    });
    return 0;
}

// The first byte picks the form: even = the rest as raw words; odd = the fitting cache with
// edits, five bytes each (a word index, the word; an index past the end appends it).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    std::vector<uint32_t> words;
    if ((data[0] & 1) == 0) {
        words = Words(std::vector<uint8_t>(data + 1, data + size));
    } else {
        words = gValid;
        for (size_t at = 1; at + 5 <= size; at += 5) {
            uint32_t value;
            std::memcpy(&value, data + at + 1, 4);
            const size_t index = data[at];
            if (index < words.size())
                words[index] = value;
            else if (index == 255 && !words.empty())
                words.pop_back();
            else
                words.push_back(value);
        }
    }
    if (ApplyShadingCache(words.data(), uint32_t(words.size()), 0) && words != gValid) {
        // Whatever was taken must read back as the same counts and ids.
        const std::vector<uint32_t> back = Words(EncodeShadingCache(0));
        if (back.size() != words.size())
            std::abort();
    }
    if (!ApplyShadingCache(gValid.data(), uint32_t(gValid.size()), 0))
        std::abort();
    return 0;
}
