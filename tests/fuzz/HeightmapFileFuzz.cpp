// libFuzzer target: arbitrary bytes as a level's heightmap file (".hmp"): either exactly 50,000
// bytes of finite heights and blend values, which then build the terrain's mesh (skirt, strips
// of both layers) whatever the heights are, or a refusal that leaves the arrays untouched.
#include "code/brantle/land/HeightmapFile.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<float> heights(kHeightmapSamples, -7.0f);
    std::vector<uint8_t> blend(kHeightmapSamples, 7);
    if (ZefFailed(DecodeHeightmapFile(data, size, "fuzz", heights.data(), blend.data()))) {
        for (int32_t k = 0; k < kHeightmapSamples; ++k)
            if (heights[size_t(k)] != -7.0f || blend[size_t(k)] != 7)
                std::abort();
        return 0;
    }
    ApplyHeightmapSkirt(heights.data());
    HeightmapMeshBuild mesh;
    BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
    if (mesh.VertexCount < 1 || mesh.VertexCount > uint32_t(kHeightmapSamples))
        std::abort();
    return 0;
}
