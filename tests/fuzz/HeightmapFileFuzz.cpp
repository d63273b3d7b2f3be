// libFuzzer target: arbitrary bytes as a level's heightmap file (".hmp"): either exactly 50,000
// bytes of finite heights and blend values, which then build the terrain's mesh (skirt, strips
// of both layers) whatever the heights are, or a refusal that leaves the arrays untouched.
// Inputs whose first byte is odd are repeated to a file's full size, so that short runs reach
// the accepted files too.
#include "code/brantle/land/HeightmapFile.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file;
    if (size > 1 && (data[0] & 1) != 0) {
        // The pattern, then the filled part doubled: a few copies, not a step per byte.
        file.resize(kHeightmapFileBytes);
        size_t filled = std::min(size - 1, file.size());
        std::memcpy(file.data(), data + 1, filled);
        while (filled < file.size()) {
            const size_t copy = std::min(filled, file.size() - filled);
            std::memcpy(file.data() + filled, file.data(), copy);
            filled += copy;
        }
        data = file.data();
        size = file.size();
    }
    std::vector<float> heights(kHeightmapSamples, -7.0f);
    std::vector<uint8_t> blend(kHeightmapSamples, 7);
    if (ZefFailed(DecodeHeightmapFile(data, size, "fuzz", heights.data(), blend.data()))) {
        for (int32_t k = 0; k < kHeightmapSamples; ++k)
            if (heights[size_t(k)] != -7.0f || blend[size_t(k)] != 7)
                std::abort();
        return 0;
    }
    ApplyHeightmapSkirt(heights.data());
    // A build sets every part of its result it reads or answers, so one kept for the run serves
    // every input, without allocating and clearing its strips each time.
    static HeightmapMeshBuild mesh;
    BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
    if (mesh.VertexCount < 1 || mesh.VertexCount > uint32_t(kHeightmapSamples))
        std::abort();
    return 0;
}
