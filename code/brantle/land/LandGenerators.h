#pragma once
// What the land asks of the random landscape generators: the land root of a freshly generated
// landscape (a LandFrameStore tree, built exactly like a level file) and the hand-back when the
// land is built. The generators install an implementation while they run; until then there is no
// random landscape and a level without a file builds an empty land. Main thread only.
#include <cstdint>

class LandFrameStore;

class LandGenerators
{
public:
    // Generates the random landscape of the current set-up; its land root (the caller takes a
    // reference), or null.
    virtual LandFrameStore* GenerateRandomLand() { return nullptr; }
    // The same for a random level of one theme ("RANDOMCAMELOT": "CAMELOT").
    virtual LandFrameStore* GenerateRandomLevelLand(const char* /*theme*/) { return nullptr; }
    // The heightmap of the generated landscape: 100 x 100 heights and blend values in sample
    // order (blend may be null); false when the generator holds none.
    virtual bool GetGeneratedHeightmap(const float** /*heights*/, const uint8_t** /*blend*/) { return false; }
    // The land is built (and the heightmap took the generator's heights): the generator may go.
    virtual void FinishGeneration() {}

protected:
    ~LandGenerators() = default;
};

LandGenerators* GetLandGenerators();
void SetLandGenerators(LandGenerators* generators);
