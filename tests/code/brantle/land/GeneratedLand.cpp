/*
 * Builds a tree of frame stores from a seed: a root with a grid of frames, some of which carry
 * children. Each store starts zeroed, gets its voxel columns, and in a level that isn't plain is
 * also moved, scaled, turned and perhaps deformed. A single random generator is passed by
 * reference through all these steps, so the order and number of draws are part of the result:
 * adding, dropping or moving one changes everything generated after it for the same seed.
 */
#include "tests/code/brantle/land/GeneratedLand.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdlib>

namespace {

// Sizes are stored in eight bits, so each must be at most 255. Voxels are per cell, heights per
// grid corner and edge offsets per horizontal layer boundary: 8 x 6 x 8 cells take 384 voxels, 81
// heights and 7 offsets in each array.
ZefPtr<LandFrameStore> NewStore(uint32_t x, uint32_t y, uint32_t z)
{
    ZefPtr<LandFrameStore> store(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    store->m_XSize = uint8_t(x);
    store->m_YSize = uint8_t(y);
    store->m_ZSize = uint8_t(z);
    store->m_Scale = {1.0f, 1.0f, 1.0f};
    store->m_Visible = true;
    uint32_t* voxels = store->m_Voxels.Edit(x * y * z);
    for (uint32_t i = 0; i < x * y * z; ++i)
        voxels[i] = 0;
    float* heights = store->m_HeightMap.Edit((x + 1) * (z + 1));
    for (uint32_t i = 0; i < (x + 1) * (z + 1); ++i)
        heights[i] = 0.0f;
    for (MFieldArray<ZnVector2f>* offsets : {&store->m_EdgeOffset1, &store->m_EdgeOffset2}) {
        ZnVector2f* o = offsets->Edit(y + 1);
        for (uint32_t i = 0; i <= y; ++i)
            o[i] = {0.0f, 0.0f};
    }
    return store;
}

// Columns of random height, with a few holes and overhangs.
void FillColumns(LandFrameStore& store, GeneratedRandom& random, bool plain)
{
    const uint32_t x = store.m_XSize, y = store.m_YSize, z = store.m_ZSize;
    uint32_t* voxels = store.m_Voxels.Edit(x * y * z);
    const float base = random.Uniform(0.2f, 0.7f);
    for (uint32_t iz = 0; iz < z; ++iz)
        for (uint32_t ix = 0; ix < x; ++ix) {
            // The wave stays below 0.7 + 0.25 x 6 / 7, about 0.914, so a column in a store at
            // least two high never reaches the top layer. With y = 6, base 0.5, ix = 2, iz = 3 and
            // a draw of 1, 22 % 7 is 1, the wave is about 0.536 and the column is 1 + 2 = 3 voxels
            // high.
            const float wave = base + 0.25f * float((ix * 3 + iz * 5 + random.Below(4)) % 7) / 7.0f;
            const uint32_t top = 1 + uint32_t(wave * float(y - 1));
            for (uint32_t iy = 0; iy < top && iy < y; ++iy) {
                // A plain level stops before the draw, so it consumes fewer numbers and its later
                // columns differ from those of an uneven level with the same seed.
                const bool hole = !plain && random.Below(23) == 0;
                // Height runs fastest in the index, then x, then z: in an 8 x 6 x 8 store the
                // voxel at x 2, y 1, z 3 is 1 + 6 x (2 + 8 x 3) = 157. Bit 0 makes it solid and
                // the material starts at bit 2, here 6, giving the word 25.
                voxels[iy + y * (ix + x * iz)] = hole ? 0u : (1u | (((ix + iy + iz) % 8) << 2));
            }
            // A lone voxel floating above some columns.
            if (!plain && top + 2 < y && random.Below(9) == 0)
                voxels[(top + 2) + y * (ix + x * iz)] = 1u;
        }
}

// The three deformations are drawn independently, so a store can have all of them or, about twice
// in nine, none.
void Deform(LandFrameStore& store, GeneratedRandom& random)
{
    const uint32_t y = store.m_YSize;
    if (random.Below(3) == 0) {
        ZnVector2f* low = store.m_EdgeOffset1.Edit(y + 1);
        ZnVector2f* high = store.m_EdgeOffset2.Edit(y + 1);
        for (uint32_t i = 0; i <= y; ++i) {
            // Braced lists evaluate left to right, which fixes the order of the draws; as plain
            // function arguments they could be drawn in a different order by another compiler.
            low[i] = {random.Uniform(-1.0f, 1.0f), random.Uniform(-1.0f, 1.0f)};
            high[i] = {random.Uniform(-1.0f, 1.0f), random.Uniform(-1.0f, 1.0f)};
        }
    }
    if (random.Below(3) == 0) {
        const uint32_t count = (uint32_t(store.m_XSize) + 1) * (uint32_t(store.m_ZSize) + 1);
        float* heights = store.m_HeightMap.Edit(count);
        for (uint32_t i = 0; i < count; ++i)
            heights[i] = random.Uniform(-0.5f, 0.5f);
    }
    store.m_EdgeFalloff = random.Below(2) == 0;
}

} // namespace

void StartGeneratedLandQuietly()
{
    static const bool ready = [] {
        if (ZefFailed(ZefRegisterPendingClasses()))
            std::abort();
        // Set after registration, so that anything a failed registration reports still gets out
        // before the abort.
        ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)ready;
}

ZefPtr<LandFrameStore> MakeGeneratedLevel(const GeneratedLandShape& shape)
{
    GeneratedRandom random(shape.Seed);
    ZefPtr<LandFrameStore> root = NewStore(1, 1, 1);
    root->m_Name = "Generated";
    // The pitch is a tenth wider than a frame: 8 voxels of 6 units make 48, set 52.8 apart. Plain
    // frames therefore never touch, while uneven ones, up to 1.3 times as wide and shifted by up
    // to a fifth of the pitch, can overlap.
    const float pitchX = float(shape.SizeX) * shape.Scale * 1.1f, pitchZ = float(shape.SizeZ) * shape.Scale * 1.1f;
    for (uint32_t j = 0; j < shape.FramesZ; ++j)
        for (uint32_t i = 0; i < shape.FramesX; ++i) {
            ZefPtr<LandFrameStore> frame = NewStore(shape.SizeX, shape.SizeY, shape.SizeZ);
            frame->m_Name = "Frame";
            FillColumns(*frame, random, shape.Plain);
            frame->m_Position = {float(i) * pitchX, 0.0f, float(j) * pitchZ};
            if (shape.Plain) {
                frame->m_Scale = {shape.Scale, shape.Scale, shape.Scale};
            } else {
                frame->m_Position.x += random.Uniform(-0.2f, 0.2f) * pitchX;
                frame->m_Position.y = random.Uniform(-10.0f, 10.0f);
                frame->m_Position.z += random.Uniform(-0.2f, 0.2f) * pitchZ;
                frame->m_Scale = {shape.Scale * random.Uniform(0.7f, 1.3f), shape.Scale * random.Uniform(0.5f, 1.0f),
                                  shape.Scale * random.Uniform(0.7f, 1.3f)};
                // Every uneven frame gets a yaw, but each of the two leans is drawn only about one
                // time in three, so many frames stay upright.
                frame->m_Orientation = {random.Below(3) == 0 ? random.Uniform(-0.4f, 0.4f) : 0.0f,
                                        random.Uniform(-3.1f, 3.1f),
                                        random.Below(3) == 0 ? random.Uniform(-0.4f, 0.4f) : 0.0f};
                Deform(*frame, random);
                // Every fourth frame carries two small frames: a group of the bound hierarchy.
                if ((i + j * shape.FramesX) % 4 == 1)
                    for (uint32_t c = 0; c < 2; ++c) {
                        // In the default 6 x 5 grid, frames 1, 5, 9 and so on to 29 come here,
                        // which makes eight groups and sixteen children. At three voxels high a
                        // child has no room for a floating voxel, only for holes.
                        ZefPtr<LandFrameStore> child = NewStore(4, 3, 4);
                        child->m_Name = "Child";
                        FillColumns(*child, random, false);
                        child->m_Scale = {shape.Scale * 0.5f, shape.Scale * 0.5f, shape.Scale * 0.5f};
                        child->m_Position = {random.Uniform(0.0f, pitchX * 0.6f), random.Uniform(10.0f, 40.0f),
                                             random.Uniform(0.0f, pitchZ * 0.6f)};
                        child->m_Orientation = {0.0f, random.Uniform(-3.1f, 3.1f), 0.0f};
                        Deform(*child, random);
                        (void)frame->AddChild(child.Get());
                    }
            }
            (void)root->AddChild(frame.Get());
        }
    return root;
}
