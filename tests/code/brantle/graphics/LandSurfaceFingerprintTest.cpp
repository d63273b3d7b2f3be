// A chunk's rebuilt surface against fingerprints of everything a rebuild writes: the positions,
// texture coordinates, normals, keys, weights, strips of both passes, counts, corner codes, slots
// and runs, and the light words and colours made from them, for shapes that reach every branch of
// the builder. A faster rebuild must make the very same mesh.
#include "code/brantle/graphics/LandChunkSurface.h"
#include "code/brantle/graphics/LandLighting.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <functional>
#include <ios>
#include <vector>

namespace {

class LandSurfaceFingerprintTest : public LandFixture
{
};

} // namespace

namespace {

// FNV-1a over the bytes of a value or an array of values.
struct SurfaceFingerprint
{
    uint64_t Hash = 0xCBF29CE484222325ull;
    void Add(const void* data, size_t bytes)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i)
            Hash = (Hash ^ p[i]) * 0x100000001B3ull;
    }
    template <typename T> void Add(const std::vector<T>& values)
    {
        const uint64_t n = values.size();
        Add(&n, sizeof n);
        if (!values.empty())
            Add(values.data(), values.size() * sizeof(T));
    }
    template <typename T> void AddValue(const T& value) { Add(&value, sizeof value); }
};

} // namespace

// Every field a rebuild writes, for chunks of shapes that reach each branch of the builder
// (falloff, crinkles, cliff perturbation, heights, edge offsets, the second texture, materials in
// several shaders, partial chunks at the frame's edges, a turned and scaled frame), and their
// light words and colours, against the fingerprints of the builder as it was first written: a
// faster rebuild must make the very same mesh.
TEST_F(LandSurfaceFingerprintTest, RebuiltSurfacesKeepTheirFingerprints)
{
    struct Case
    {
        const char* Name;
        uint32_t X, Y, Z;
        std::function<uint32_t(int, int, int)> Word;
        bool Falloff, Crinkle;
        float Perturb;
        bool Heights, Offsets, Turned;
        uint64_t Fingerprint;
    };
    const auto hillside = [](int x, int y, int z) {
        return y <= 1 + (x + z) / 3 - (x * z) % 2 ? 1u | uint32_t((x + 2 * z) % 5) << 2 : 0u;
    };
    const auto checkerboard = [](int x, int y, int z) { return (x + y + z) % 2 == 0 ? 1u : 0u; };
    // Scattered voxels of several materials, a third of them with the second texture.
    const auto mixed = [](int x, int y, int z) {
        const uint32_t h = uint32_t(x * 73856093 ^ y * 19349663 ^ z * 83492791);
        if (h % 7 < 2 && y > 1)
            return 0u;
        uint32_t word = 1u | (h % 6) << 2;
        if (h % 3 == 0)
            word |= kVoxelSecondTextureEnable | ((h >> 4) % 5) << 10 | 0xFFu << 16;
        return word;
    };
    const Case cases[] = {
        {"Hillside", 7, 7, 7, hillside, true, true, 0.1f, false, false, false, 0x935194f838494e78ull},
        {"Checkerboard", 7, 7, 7, checkerboard, true, true, 0.1f, false, false, false, 0xbcf75e8c818b3a9bull},
        {"HillsidePlain", 7, 7, 7, hillside, false, false, 0.0f, false, false, false, 0x6f86a072a823e186ull},
        {"MixedEveryway", 15, 10, 13, mixed, true, true, 0.2f, true, true, true, 0x6fd59ad8b4eb9669ull},
        {"MixedSquare", 9, 9, 9, mixed, false, true, 0.0f, true, false, false, 0x5b82876285a413ddull},
    };
    LandSurfaceTables tables;
    tables.ShaderCount = 3;
    for (uint32_t i = 0; i < 256; ++i) {
        tables.Floor[i] = uint8_t(i % 3);
        tables.Wall[i] = uint8_t((i + 1) % 3);
        tables.Roof[i] = uint8_t((i + 2) % 3);
        tables.SecondFloor[i] = uint8_t((i / 3) % 3);
        tables.SecondWall[i] = uint8_t((i / 5) % 3);
        tables.SecondRoof[i] = uint8_t((i / 7) % 3);
    }
    const LandTextureCentres centres = {{0.5f, -1.25f}, {2.0f, 0.75f}};
    const XVector3 sun = {0.3f, 0.9f, 0.3f};
    LandLightSource light;
    light.Position = {3, 40, 5};
    light.Radius = 200;
    light.Colour = {200, 150, 100, 255};
    light.On = true;
    const LandPalette main = LandDefaultPalette(), side = LandNeutralSidePalette();
    for (const Case& c : cases) {
        ZefPtr<LandFrameStore> store = MakeStore("Print", c.X, c.Y, c.Z, 0);
        uint32_t* voxels = store->m_Voxels.Edit(c.X * c.Y * c.Z);
        for (uint32_t z = 0; z < c.Z; ++z)
            for (uint32_t x = 0; x < c.X; ++x)
                for (uint32_t y = 0; y < c.Y; ++y)
                    voxels[y + c.Y * (x + c.X * z)] = c.Word(int(x), int(y), int(z));
        store->m_EdgeFalloff = c.Falloff;
        store->m_EdgeCrinkle = c.Crinkle;
        store->m_PeturbCliffs = c.Perturb;
        store->m_FloorTexXVec = {1, 0, 0.25f};
        store->m_FloorTexYVec = {0, 0.5f, 1};
        store->m_WallTexXVec = {1, 0, 1};
        store->m_WallTexYVec = {0, 1, 0};
        store->m_FloorTexOffset = {0.125f, 0.5f};
        store->m_WallTexOffset = {0.25f, 0.75f};
        if (c.Heights) {
            float* h = store->m_HeightMap.Edit((c.X + 1) * (c.Z + 1));
            for (uint32_t i = 0; i < (c.X + 1) * (c.Z + 1); ++i)
                h[i] = float(i % 5) * 0.125f - 0.25f;
        }
        if (c.Offsets)
            for (MFieldArray<ZnVector2f>* o : {&store->m_EdgeOffset1, &store->m_EdgeOffset2}) {
                ZnVector2f* e = o->Edit(c.Y + 1);
                for (uint32_t i = 0; i <= c.Y; ++i)
                    e[i] = {0.1f * float(i) - (o == &store->m_EdgeOffset1 ? 0.3f : 0.0f), 0.05f * float(i)};
            }
        if (c.Turned) {
            store->m_Position = {10, -5, 3};
            store->m_Orientation = {0.2f, 0.7f, -0.1f};
            store->m_Scale = {8, 6, 10};
        }
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
        Build(root.Get());
        const auto& frames = GetLandscapeState().Frames;
        ASSERT_FALSE(frames.empty()) << c.Name;
        LandFramePseudoEntity* frame = frames.back();
        const PC_LandFrame* f = frame->GetFrame();
        ASSERT_NE(f, nullptr) << c.Name;
        SurfaceFingerprint print;
        // One surface for every chunk in turn, as the builder keeps one for all its rebuilds.
        LandChunkSurface surface;
        ASSERT_GT(f->GetChildCount(), 0u) << c.Name;
        for (uint32_t i = 0; i < f->GetChildCount(); ++i) {
            const PC_LandChunk* chunk = frame->GetChunk(i);
            if (chunk == nullptr)
                continue;
            print.AddValue(i);
            ASSERT_TRUE(BuildLandChunkSurface(*f, *chunk, f->m_Transform, tables, &surface, centres)) << c.Name;
            print.Add(surface.Positions);
            print.Add(surface.TexCoords);
            print.Add(surface.Normals);
            print.Add(surface.Keys);
            print.Add(surface.Alphas);
            for (const std::vector<LandStrip>* pass : {&surface.Strips, &surface.SecondStrips}) {
                print.AddValue(uint64_t(pass->size()));
                for (const LandStrip& strip : *pass) {
                    print.Add(strip.Indices);
                    print.AddValue(strip.Parity);
                }
            }
            for (const uint32_t n :
                 {surface.DroppedVertices, surface.DroppedTriangles, surface.XCells, surface.YCells, surface.ZCells})
                print.AddValue(n);
            print.Add(surface.Corner, sizeof surface.Corner);
            print.Add(surface.Slot, sizeof surface.Slot);
            print.Add(surface.Runs, sizeof surface.Runs);
            for (uint32_t v = 0; v < surface.GetVertexCount(); ++v) {
                const uint32_t word = LandLightWord(surface.Normals[v], f->m_Transform, sun, surface.Alphas[v], &light,
                                                    surface.Positions[v]);
                print.AddValue(word);
                print.AddValue(LandVertexColour(word, main, side, &light));
            }
        }
        EXPECT_EQ(print.Hash, c.Fingerprint) << c.Name << std::hex << " 0x" << print.Hash;
    }
}
