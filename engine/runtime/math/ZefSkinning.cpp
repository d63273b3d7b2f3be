#include "engine/runtime/math/ZefSkinning.h"

#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/math/ZefInvSqrt.h"
#include "engine/runtime/math/ZefMathReport.h"

#include <bit>
#include <cstdio>

namespace {

struct Sum
{
    float x, y, z;
};

// w x (v x M), with the translation row when Point is set.
template <bool Point> inline Sum Weighted(const XMatrix4& mat, float vx, float vy, float vz, float w)
{
    const float* m = mat.m;
    float px = vx * m[0] + vy * m[4] + vz * m[8];
    float py = vx * m[1] + vy * m[5] + vz * m[9];
    float pz = vx * m[2] + vy * m[6] + vz * m[10];
    if constexpr (Point) {
        px = px + m[12];
        py = py + m[13];
        pz = pz + m[14];
    }
    return {w * px, w * py, w * pz};
}

template <bool Point> inline void Accumulate(Sum& r, const XMatrix4& m, float vx, float vy, float vz, float w)
{
    const Sum s = Weighted<Point>(m, vx, vy, vz, w);
    r.x += s.x;
    r.y += s.y;
    r.z += s.z;
}

// The direct form skips weights equal to 0 (either sign); the palette forms only the bit pattern 0.
inline bool SkipDirect(float w)
{
    return w == 0.0f;
}

inline bool SkipPalette(float w)
{
    return std::bit_cast<uint32_t>(w) == 0;
}

// Weighted sum over one vertex's influences, four at a time; the order of the sum is the
// influence order either way.
template <bool Point, bool Direct, typename MatrixOf>
inline Sum SkinVertex(float vx, float vy, float vz, int n, const float* w, MatrixOf matrixOf)
{
    Sum r = Weighted<Point>(matrixOf(0), vx, vy, vz, w[0]);
    auto step = [&](int k) {
        const bool skip = Direct ? SkipDirect(w[k]) : SkipPalette(w[k]);
        if (!skip)
            Accumulate<Point>(r, matrixOf(k), vx, vy, vz, w[k]);
    };
    int k = 1;
    for (; k + 4 <= n; k += 4) {
        step(k);
        step(k + 1);
        step(k + 2);
        step(k + 3);
    }
    for (; k < n; ++k)
        step(k);
    return r;
}

bool CheckStride(size_t stride)
{
    return stride >= sizeof(XVector3) && stride % alignof(float) == 0;
}

bool CheckAlignment(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % alignof(float) == 0;
}

ZefResult Report(int line, ZefResult status, const char* message)
{
    ZefMathReport("ZefSkinning", line, message);
    return status;
}

ZefResult CheckPalette(size_t count, int n, const uint8_t* boneIndices, const XMatrix4* const* palette,
                       size_t paletteCount)
{
    const size_t total = count * size_t(n);
    for (size_t i = 0; i < total; ++i) {
        const uint8_t bone = boneIndices[i];
        if (bone >= paletteCount || !palette[bone]) {
            char text[128];
            snprintf(text, sizeof text, "Bone index %u outside the palette of %zu bones!\n", unsigned(bone),
                     paletteCount);
            return Report(__LINE__, E_INVALIDARG, text);
        }
    }
    return S_OK;
}

ZefResult CheckPaletteArguments(size_t count, const uint8_t* boneIndices, const XMatrix4* const* palette,
                                size_t paletteCount, const void* in, int influences, const float* weights,
                                const void* out, size_t inputStride, size_t outputStride)
{
    if (!boneIndices || !palette || !in || !weights || !out)
        return Report(__LINE__, E_POINTER, "Skinning without vertex data!\n");
    if (influences < 1)
        return Report(__LINE__, E_INVALIDARG, "Skinning needs at least one influence per vertex!\n");
    if (!CheckStride(inputStride) || !CheckStride(outputStride) || !CheckAlignment(in) || !CheckAlignment(out))
        return Report(__LINE__, E_INVALIDARG, "Bad skinning stride or alignment!\n");
    return CheckPalette(count, influences, boneIndices, palette, paletteCount);
}

} // namespace

ZefResult ZefSkinPositions(size_t count, const XVector3* positions, int influences, const float* weights,
                           const XMatrix4* const* matrices, XVector3* out)
{
    if (count == 0)
        return S_OK;
    if (!positions || !weights || !matrices || !out)
        return Report(__LINE__, E_POINTER, "Skinning without vertex data!\n");
    if (influences < 1)
        return Report(__LINE__, E_INVALIDARG, "Skinning needs at least one influence per vertex!\n");
    for (int k = 0; k < influences; ++k)
        if (!matrices[k])
            return Report(__LINE__, E_POINTER, "Skinning with a missing bone matrix!\n");

    const int n = influences;
    auto matrixOf = [matrices](int k) -> const XMatrix4& { return *matrices[k]; };
    for (size_t i = 0; i < count; ++i) {
        const XVector3 v = positions[i];
        const Sum r = SkinVertex<true, true>(v.x, v.y, v.z, n, weights + i * size_t(n), matrixOf);
        out[i] = {r.x, r.y, r.z};
    }
    return S_OK;
}

ZefResult ZefSkinPositionsPalette(size_t count, const uint8_t* boneIndices, const XMatrix4* const* palette,
                                  size_t paletteCount, const void* positions, int influences, const float* weights,
                                  void* out, size_t inputStride, size_t outputStride)
{
    if (count == 0)
        return S_OK;
    const ZefResult checked = CheckPaletteArguments(count, boneIndices, palette, paletteCount, positions, influences,
                                                    weights, out, inputStride, outputStride);
    if (ZefFailed(checked))
        return checked;

    const int n = influences;
    const auto* in = static_cast<const unsigned char*>(positions);
    auto* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i) {
        const float* v = reinterpret_cast<const float*>(in + i * inputStride);
        const uint8_t* bones = boneIndices + i * size_t(n);
        auto matrixOf = [palette, bones](int k) -> const XMatrix4& { return *palette[bones[k]]; };
        const Sum r = SkinVertex<true, false>(v[0], v[1], v[2], n, weights + i * size_t(n), matrixOf);
        float* o = reinterpret_cast<float*>(dst + i * outputStride);
        o[0] = r.x;
        o[1] = r.y;
        o[2] = r.z;
    }
    return S_OK;
}

ZefResult ZefSkinNormalsPalette(size_t count, void* out, const uint8_t* boneIndices, const XMatrix4* const* palette,
                                size_t paletteCount, const void* normals, int influences, const float* weights,
                                size_t inputStride, size_t outputStride)
{
    if (count == 0)
        return S_OK;
    const ZefResult checked = CheckPaletteArguments(count, boneIndices, palette, paletteCount, normals, influences,
                                                    weights, out, inputStride, outputStride);
    if (ZefFailed(checked))
        return checked;

    const int n = influences;
    const auto* in = static_cast<const unsigned char*>(normals);
    auto* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i) {
        const float* v = reinterpret_cast<const float*>(in + i * inputStride);
        const uint8_t* bones = boneIndices + i * size_t(n);
        auto matrixOf = [palette, bones](int k) -> const XMatrix4& { return *palette[bones[k]]; };
        const Sum r = SkinVertex<false, false>(v[0], v[1], v[2], n, weights + i * size_t(n), matrixOf);
        // One Newton step from the table guess is enough for lighting.
        const float q = r.x * r.x + r.y * r.y + r.z * r.z;
        float y = ZefInvSqrtGuess(q);
        y = y * (3.0f - q * y * y) / 2.0f;
        float* o = reinterpret_cast<float*>(dst + i * outputStride);
        o[0] = r.x * y;
        o[1] = r.y * y;
        o[2] = r.z * y;
    }
    return S_OK;
}
