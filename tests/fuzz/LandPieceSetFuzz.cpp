// libFuzzer target: arbitrary bytes as a piece set of the random landscapes (".xts": a binary
// object file when the input starts with "MOIK", an XML archive otherwise), read and, when it is
// a sound template set, used as every piece set of each theme's generator, which lays out, grows
// and finalises a landscape from it. Whatever the input, the set is refused or a landscape is
// made cleanly; the sanitizers catch anything else.
#include "code/brantle/land/generators/ArabianRandomLandGeneratorService.h"
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"
#include "code/brantle/land/generators/ConstructionRandomLandGeneratorService.h"
#include "code/brantle/land/generators/PieceSetFile.h"
#include "code/brantle/land/generators/PrehistoricRandomLandGeneratorService.h"
#include "code/brantle/land/generators/WildWestRandomLandGeneratorService.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory = FuzzInputStream(data, size);
    ZefPtr<ZNTemplateSet> set;
    if (ZefFailed(ReadPieceSetStream(memory.Get(), "fuzz", &set)))
        return 0;
    ZNTemplateSet* s = set.Get();
    const uint32_t seed = uint32_t(size) * 2654435761u;
    auto run = [seed](RandomLandGeneratorService& generator) {
        generator.Seed(seed);
        generator.Generate();
        generator.FinaliseLandscape();
    };
    {
        CamelotRandomLandGeneratorService generator;
        generator.UsePieceSets(s, s, s, s);
        run(generator);
    }
    {
        PrehistoricRandomLandGeneratorService generator;
        generator.UsePieceSets(s, s, s, s);
        run(generator);
    }
    {
        ArabianRandomLandGeneratorService generator;
        generator.UsePieceSets(s, s, s, s);
        run(generator);
    }
    {
        WildWestRandomLandGeneratorService generator;
        generator.UsePieceSets(s, s, s, s, s, s);
        run(generator);
    }
    {
        ConstructionRandomLandGeneratorService generator;
        generator.UsePieceSets(s, s);
        run(generator);
    }
    return 0;
}
