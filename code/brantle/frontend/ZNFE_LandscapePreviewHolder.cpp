#include "code/brantle/frontend/ZNFE_LandscapePreviewHolder.h"

#include <algorithm>

namespace {

constexpr const char* kHolderResource = "NULL";
constexpr const char* kMaskResource = "ZNFE.ZBuffer";
// The masks' bins after the box's layer: near depth, the inside's far depth (both before the
// preview's, + 34), far depth again (after it).
constexpr int32_t kMaskBins[3] = {30, 31, 35};

SceneBinIndex HolderBin(int32_t bin)
{
    return SceneBinIndex(std::clamp(bin, 0, 254));
}

void Park(XGraphicalInstanceCore* root)
{
    (void)root->SetPosition(ZNFE_LandscapePreviewHolder::kParkedX, 0.0f, 0.0f, false); // refused: it stays
}

} // namespace

ZNFE_LandscapePreviewHolder::~ZNFE_LandscapePreviewHolder()
{
    Release();
}

bool ZNFE_LandscapePreviewHolder::Hold(XGraphicalInstanceCore* root, const XVector3& at, float halfWidth,
                                       float halfHeight, float scale, int32_t layer, float eyeZ)
{
    if (root == nullptr) {
        Release();
        return false;
    }
    if (!m_Holder && ZefFailed(ZNSetGraphicalInstance(kHolderResource, &m_Holder, kDefaultSceneBin))) {
        Release();
        return false;
    }
    if (m_Held.Get() != root) {
        Release();
        // The root stands at the holder's middle while held.
        if (ZefFailed(m_Holder->AttachChild(root, "")))
            return false;
        m_Held = ZefPtr<XGraphicalInstanceCore>(root);
        (void)root->SetPosition(0.0f, 0.0f, 0.0f, false); // refused: it stays parked
    }
    (void)m_Holder->SetPosition(at.x, at.y, at.z, false);  // looks only
    (void)m_Holder->SetRotation(kTilt, 0.0f, 0.0f, false); // as above
    (void)m_Holder->SetScale(scale, scale, scale, false);  // as above
    PlaceMasks(at, halfWidth, halfHeight, layer, eyeZ);
    return true;
}

void ZNFE_LandscapePreviewHolder::PlaceMasks(const XVector3& at, float halfWidth, float halfHeight, int32_t layer,
                                             float eyeZ)
{
    if (layer != m_MaskLayer) {
        m_MaskLayer = layer;
        for (int i = 0; i < 3; ++i)
            if (ZefFailed(ZNSetGraphicalInstance(kMaskResource, &m_Masks[i], HolderBin(layer + kMaskBins[i]))))
                m_Masks[i] = nullptr; // no mask: the preview is drawn whole
    }
    // Seen from the eye, a quad at depth z covers what a quad k = (eye - z) / eye times its size
    // and place covers at depth 0, the menus' plane.
    const float eye = std::max(eyeZ, 10.0f);
    const float nearZ = std::min(kNearZ, eye * 0.8f);
    const float nearHalf = eye - nearZ;
    const float k = (eye - kFarZ) / eye;
    struct Place
    {
        float X, Y, Z, HalfX, HalfY;
    };
    const Place places[3] = {
        {0.0f, 0.0f, nearZ, nearHalf, nearHalf},
        {at.x * k, at.y * k, kFarZ, halfWidth * k, halfHeight * k},
        {0.0f, 0.0f, kFarZ, eye - kFarZ, eye - kFarZ},
    };
    for (int i = 0; i < 3; ++i) {
        XGraphicalInstanceCore* mask = m_Masks[i].Get();
        if (mask == nullptr)
            continue;
        (void)mask->SetPosition(places[i].X, places[i].Y, places[i].Z, false); // looks only
        (void)mask->SetScale(places[i].HalfX, places[i].HalfY, 1.0f, false);   // as above
        (void)mask->SetVisible(true);                                          // as above
    }
}

void ZNFE_LandscapePreviewHolder::Release()
{
    if (m_Held) {
        if (m_Holder)
            (void)m_Holder->DetachChild(m_Held.Get()); // not attached: nothing to undo
        Park(m_Held.Get());
        m_Held.Reset();
    }
    for (GraphicalInstanceHolder& mask : m_Masks)
        if (mask)
            (void)mask->SetVisible(false); // looks only
}
