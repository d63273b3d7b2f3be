#pragma once
// Shared pieces of the random landscape tests: a land fixture with a heightmap, the built piece
// sets and the generators' data values, and templates made in code.
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cstdint>
#include <string>

class GeneratorFixture : public LandFixture
{
protected:
    GeneratorFixture();
    ~GeneratorFixture() override;

    // A template with one bound box of half extents h (none when h is 0) and the connectors
    // given as (flags, position, yaw) triples; an Outline of one 1 x 1 x 1 solid frame.
    struct ConnectorSpec
    {
        uint32_t Flags;
        XVector3 Position;
        float Yaw;
    };
    static ZefPtr<ZNTemplate> MakeTemplate(const char* name, float h, bool root,
                                           std::initializer_list<ConnectorSpec> connectors = {});
    static ZefPtr<ZNTemplateSet> MakeSet(std::initializer_list<ZNTemplate*> templates);
    void SetUint(const char* name, uint32_t value);

    HeightmapLogicEntity* m_Heightmap = nullptr;
};

// A digest of a generated land: every stored frame's name, place, turn and outline, and the
// saved heights.
uint64_t DigestGeneratedLand(const LandFrameStore* root, const float* heights);
