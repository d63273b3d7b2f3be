/*
 * Writes well-formed Edit.UpdateFrame bodies that the reader and session tests send as they are or
 * damage at known byte offsets. Fields go in through a chained EditorRequestWriter, and Finish
 * turns the writer into the bytes. A change in the field order here shifts the offsets that the
 * broken-body tests patch.
 */
#include "tests/code/brantle/devtools/EditorFrameSamples.h"

namespace {

// A plane has one spare column and row: sizes 2, 3, 4 give 4 * 3 * 4 = 48 bytes.
std::vector<uint8_t> Plane(uint8_t x, uint8_t y, uint8_t z, uint8_t value)
{
    return std::vector<uint8_t>(size_t(z) * (x + 1) * (y + 1), value);
}

} // namespace

EditorRequestWriter EditorLandFrameWriter(uint16_t index, int32_t version, uint8_t x, uint8_t y, uint8_t z)
{
    EditorRequestWriter w(EditorRequestKind::UpdateFrame);
    w.U16(index).U16(uint16_t(x * y * z)).I32(version);
    w.Ref(std::string("TESTFRAME"));
    const float parent[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float f : parent)
        w.F32(f);
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f}) // position, scale, orientation
        w.F32(f);
    for (int mapping = 0; mapping < 2; ++mapping)
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f}) // angles, origin, scales
            w.F32(f);
    w.U8(uint8_t(x + 1)).U8(uint8_t(y + 1)).U8(uint8_t(z + 1));
    w.U8(0).U8(0).U8(1).U8(0).U8(0); // crinkle, falloff, visible, smooth, padding
    w.F32(0.0f).U32(0xFFFFFFFFu);
    // Plane 0 ends up in the lowest colour byte, so 1, 2, 3 read back as 0x030201.
    const std::vector<uint8_t> c0 = Plane(x, y, z, 1), c1 = Plane(x, y, z, 2), c2 = Plane(x, y, z, 3);
    w.Ref(c0.data(), uint32_t(c0.size())).Ref(c1.data(), uint32_t(c1.size())).Ref(c2.data(), uint32_t(c2.size()));
    // Sized by z + 1 and x + 1 without y: sizes 3, 2, 4 give 5 * 4 = 20 values.
    const std::vector<int32_t> grid(size_t(z + 1) * (x + 1), 0);
    w.Ref(grid.data(), uint32_t(grid.size() * 4));
    const std::vector<int32_t> pairs(kEditorPairRunValues, 0);
    w.Ref(pairs.data(), uint32_t(pairs.size() * 4));
    w.I32(0); // no detail objects
    return w;
}

std::vector<uint8_t> EditorLandFrameBody(uint16_t index, int32_t version, uint8_t x, uint8_t y, uint8_t z)
{
    return EditorLandFrameWriter(index, version, x, y, z).Finish();
}

std::vector<uint8_t> EditorHeightmapBody(int32_t version, int32_t size, float height)
{
    EditorRequestWriter w(EditorRequestKind::UpdateFrame);
    w.U16(kEditorHeightmapFrame).U16(0).I32(version).I32(size);
    const std::vector<float> heights(size_t(size) * size_t(size), height);
    w.Ref(heights.data(), uint32_t(heights.size() * 4));
    return w.Finish();
}
